/*
 * Runs a police car's chase in two loops. Update settles the state: damage effects first, then
 * isChase, which starts a chase after a touch, chooses the route entry and ends the chase when
 * that entry is too far off. FixedUpdate acts on that state, turning the chosen entry into
 * steering and throttle, then setting gears, grip and finally the wheels. The loops meet in
 * isChaseEnabled and currentWaypoint, while the trigger and collision callbacks only raise the
 * touch flag.
 */
#include "traffic/policeCarScript.h"

#include <cmath>
#include <limits>

#include "game/PrefKeys.h"
#include "missions/checkPointScript.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/ScreenElements.h"

namespace dw {

DW_COMPONENT(policeCarScript)

namespace {

// The chase's distances, in metres.
constexpr float kReachedWaypoint = 5;   // close enough: head for the entry below
constexpr float kOffRoute = 15;         // farther: pick the nearest entry again
constexpr float kLost = 100;            // farther still: the chase is over
constexpr float kStopThreshold = 10;    // m²/s²: stopped below about 3.16 m/s
constexpr float kDamagingSpeed = 2;     // m/s of relative speed
constexpr float kUnderbody = -0.4f;     // m: contacts lower than this in the car's frame cost nothing
constexpr float kSmokeBelow = 200;      // hit points

void Show(ScreenTexture* star, bool lit) {
  if (star) star->gameObject().SetActive(lit);
}

// A star that is not assigned counts as unlit, so EndChase passes over it.
bool Lit(const ScreenTexture* star) { return star && star->gameObject().activeSelf(); }

}  // namespace

policeCarScript::policeCarScript() {
  speedFigureScale = 1;
  capEnginePitch = false;
  overRevBrake = 1e9f;
  brakeByInput = false;
}

float policeCarScript::now() const { return static_cast<float>(time().time); }

std::array<ScreenTexture*, 5> policeCarScript::stars() const {
  return {starEnabled1.get(), starEnabled2.get(), starEnabled3.get(), starEnabled4.get(), starEnabled5.get()};
}

void policeCarScript::Start() {
  body_ = GetComponent<Rigidbody>();
  engineSound_ = GetComponent<AudioSource>();
  if (body_ && COM) body_->SetCenterOfMass(COM->localPosition());
  SetupWheelFrictionCurve();
  currentWaypoint = 0;
  // The route is the checkpoint list as it stands, however long.
  target.clear();
  if (const checkPointScript* route = checkPoint ? checkPoint->GetComponent<checkPointScript>() : nullptr)
    target = route->checkPoints;
  if (siren) siren->SetActive(false);

  const auto& app = world().service<Application>();
  const int W = app.screenWidth, H = app.screenHeight;
  Prefs& prefs = world().service<Prefs>();
  if (ScreenText* text = moneyText.get()) {
    // On a 1920 by 1080 screen this gives an offset of (240, -432) and a font size of 108.
    text->pixelOffset = {static_cast<float>(W / 8), -H / 2.5f};
    text->fontSize = static_cast<int>(H / 10.0f);
    text->gameObject().SetActive(false);
  }
  raceIndex = prefs.GetInt(keys::kRaceIndex);
  if (raceIndex == 1 && moneyText) {
    moneyText->gameObject().SetActive(true);
    moneyText->text = MoneyText(prefs.GetInt(keys::kPlayerMoney));
  }
}

void policeCarScript::SetupWheelFrictionCurve() {
  wfcF = {1, 300, 2, 150, 0.99f};
  wfcS = {1, 300, 2, 150, 1};
}

void policeCarScript::Update() {
  ifAlife();
  isChase();
}

void policeCarScript::ifAlife() {
  // Exactly 0 hit points still counts as alive and only smokes; the dead branch needs a negative
  // value and then runs again on every Update.
  if (hitPoints < 0) {
    TrafficDrive::ifAlife();
    if (fire) fire->SetActive(true);
    if (smoke) smoke->SetActive(true);
  } else if (hitPoints < kSmokeBelow) {
    if (smoke) smoke->SetActive(true);
  }
}

float policeCarScript::DistanceTo(size_t i) const {
  const GameObject* entry = i < target.size() ? target[i].get() : nullptr;
  // Infinity lets a missing entry lose every nearest comparison. If it is the entry being headed
  // for, waypointDistance becomes infinite as well and the chase ends.
  if (!entry) return std::numeric_limits<float>::infinity();
  return Vec3::Distance(transform().position(), entry->transform().position());
}

void policeCarScript::isChase() {
  if (isChaseTriggerTouch && !target.empty()) {
    currentWaypoint = Mathf::Clamp(currentWaypoint, 0, static_cast<int>(target.size()) - 1);
    const float d = DistanceTo(static_cast<size_t>(currentWaypoint));
    // Kept in a field because the test at the end of this method also runs on frames without a
    // touch. It holds the distance to the entry as chosen before this frame's changes.
    waypointDistance = d;
    const size_t last = target.size() - 1;  // entries 0 .. last - 1 are the ones compared below
    if (!isChaseEnabled) {
      if (siren) siren->SetActive(true);
      isChaseEnabled = true;
      // Join the route where the car stands: the first entry nearer than the one above it.
      for (size_t i = 0; i < last; ++i)
        if (DistanceTo(i) < DistanceTo(i + 1)) {
          // With distances of 40, 25, 12 and 30 m the first match is entry 2. Returning here
          // leaves the star and the lost test to the next frame, which measures the distance to
          // this new entry.
          currentWaypoint = static_cast<int>(i);
          return;
        }
    }
    // An entry must be under 100 m away to win, and entry 0 is taken when none is. Since d is not
    // measured again, a frame that picks anew here cannot also take the step down below, which
    // needs d under 5.
    if (d > kOffRoute) {
      int nearest = 0;
      float best = kLost;
      for (size_t i = 0; i < last; ++i)
        if (const float di = DistanceTo(i); di < best) {
          best = di;
          nearest = static_cast<int>(i);
        }
      currentWaypoint = nearest;
    }
    // The route is driven downwards, towards entry 0.
    if (d < kReachedWaypoint && currentWaypoint > 0) currentWaypoint -= 1;
    // The flag limits a chase to one star: the first unlit one is lit and the loop stops. With all
    // five already lit the flag stays false, so EndChase puts none out for this car.
    if (!isStarEnabled)
      for (ScreenTexture* star : stars())
        if (star && !Lit(star)) {
          Show(star, true);
          isStarEnabled = true;
          break;
        }
  }
  if (waypointDistance > kLost) EndChase();
}

void policeCarScript::EndChase() {
  if (siren) siren->SetActive(false);
  isChaseEnabled = false;
  currentWaypoint = 0;
  isChaseTriggerTouch = false;
  // waypointDistance keeps its last value, so this method can run again each frame after a chase;
  // this return keeps those calls from putting out more stars.
  if (!isStarEnabled) return;
  const auto lit = stars();
  // Another car's star may be the highest: whichever is highest goes out, star 1 last.
  for (size_t i = lit.size() - 1; i >= 1; --i)
    if (Lit(lit[i])) {
      Show(lit[i], false);
      isStarEnabled = false;
      return;
    }
  // Reached only when stars 2 to 5 are all dark, so the payment below comes with the last star and
  // not with the earlier ones.
  if (!Lit(lit[0])) return;
  Show(lit[0], false);
  isStarEnabled = false;
  if (raceIndex != 1) return;
  const int money = ChangeMoney(world().service<Prefs>(), 100);
  if (moneyText) moneyText->text = MoneyText(money);
}

void policeCarScript::FixedUpdate() {
  // Navigation goes first because SetGrip reads the inputTorque it sets, and the wheels are driven
  // last, once steering, gears and grip are settled.
  if (!randomTargets) NavigateTowardsWaypoint();
  ShiftGears(now(), engineSound_.get());
  CalculateStiffness();
  SetPoVOrientation();
  SetValuesToColliders();
}

void policeCarScript::NavigateTowardsWaypoint() {
  if (!isChaseEnabled) {
    inputTorque = 0;
    return;
  }
  // The clamp below needs at least one entry; an empty list would give it an upper bound of -1.
  if (target.empty()) return;
  const GameObject* way = target[static_cast<size_t>(Mathf::Clamp(currentWaypoint, 0, static_cast<int>(target.size()) - 1))].get();
  if (!way) return;
  // While isRear is set, steering and throttle are not recomputed from the waypoint, so they don't
  // overwrite the reversing handled by StopAndReverse.
  if (!isRear) {
    Vec3 p = way->transform().position();
    // Levelling the waypoint to the car's height keeps a height difference from adding to the
    // offset that steers the car.
    p.y = transform().position().y;
    RelativeWaypointPosition = transform().InverseTransformPoint(p);
    inputSteer = SteerTowards(RelativeWaypointPosition);
    inputTorque = std::fabs(inputSteer) < 1 ? 1.0f : 0.0f;  // full throttle
  }
  StopAndReverse(now(), kStopThreshold);
}

void policeCarScript::CalculateStiffness() {
  const Vec3 local = body_ ? transform().InverseTransformDirection(body_->velocity()) : Vec3{};
  const float radius = !wColDrive.empty() && wColDrive.front() ? wColDrive.front()->radius : 0.0f;
  TrafficDrive::CalculateStiffness(local, radius);
  // The curves must be filled before the loops below hand them to the driven and steered wheels.
  SetGrip();
  for (const Ref<WheelCollider>& w : wColDrive)
    if (w) {
      w->forwardFriction = wfcF;
      w->sidewaysFriction = wfcS;
    }
  for (const Ref<WheelCollider>& w : wColSteer)
    if (w) {
      w->sidewaysFriction = wfcS;
      w->forwardFriction = wfcF;
    }
}

void policeCarScript::SetGrip() {
  const float FE = frictionForwardExtremumValue, FM = frictionForwardMinValue;
  const float SE = frictionSidewaysExtremumValue, SM = frictionSidewaysMinValue;
  // A car standing without throttle holds fast; otherwise grip falls with the square of the
  // speed, forward three times as steeply as sideways, down to its floor.
  if (std::fabs(carSpeedKPH) < 5 && inputTorque == 0) {
    wfcS.extremumValue = 1500;
    wfcS.asymptoteValue = 750;
  } else {
    wfcS.extremumValue = Mathf::Clamp(SE - sqrVelx, 0.0f, SE);
    wfcS.asymptoteValue = Mathf::Clamp(SE / 2 - sqrVelx / 2, 0.0f, SE / 2);
  }
  if (std::fabs(sqrvelz) < 1 && inputTorque == 0) {
    wfcF.extremumValue = 2500;
    wfcF.asymptoteValue = 1250;
  } else {
    // With FE 300 and FM 100, a sqrvelz of 40 gives an extremum of 180 and an asymptote of 90; at
    // 100 both stand on their floors, 100 and 50.
    wfcF.extremumValue = Mathf::Clamp(FE - 3 * sqrvelz, FM, FE);
    wfcF.asymptoteValue = Mathf::Clamp(FE / 2 - 3 * sqrvelz / 2, FM / 2, FE / 2);
  }
  // The sideways clamps above reach down to 0, so the floor is applied here: with SE 300 and SM
  // 100, a sqrVelx of 250 gives 50 and 25, raised to 100 and 50.
  if (wfcS.extremumValue < SM) wfcS.extremumValue = SM;
  if (wfcS.asymptoteValue < SM / 2) wfcS.asymptoteValue = SM / 2;
}

void policeCarScript::SetPoVOrientation() {
  if (PoV) PoV->SetLocalRotation(carSpeedKPH < 0 ? Quat::Euler(0, 180, 0) : Quat::Identity());
}

void policeCarScript::TakeTouch(const Collider& other) {
  if (other.gameObject().CompareTag("Player")) isChaseTriggerTouch = true;
}

void policeCarScript::OnTriggerEnter(Collider& other) { TakeTouch(other); }

// Stay counts as well as Enter, because EndChase clears the touch while the player may still be
// inside, where no new Enter would come.
void policeCarScript::OnTriggerStay(Collider& other) { TakeTouch(other); }

void policeCarScript::OnCollisionEnter(const Collision& collision) {
  // Requiring a contact keeps a collision without any from being charged at the point left over
  // from an earlier one.
  if (collision.relativeVelocity.Magnitude() > kDamagingSpeed && !collision.contacts.empty()) {
    for (const ContactPoint& c : collision.contacts) {
      contPointCoord = transform().InverseTransformPoint(c.point);
      point = c.point;
    }
    // The last contact counts: 2 m ahead of the origin costs nothing, the tail the most.
    if (contPointCoord.y > kUnderbody) {
      // A contact at z = -2.5 costs 45 hit points, one at z = 1.5 costs 5.
      hitPoints -= 10 * std::fabs(contPointCoord.z - 2);
      if (!sparks.empty()) world().service<SceneManager>().Instantiate(sparks.name, point, transform().rotation());
    }
  }
  // Outside the damage test, so even a gentle bump by the player starts a chase.
  if (collision.collider) TakeTouch(*collision.collider);
}

}  // namespace dw
