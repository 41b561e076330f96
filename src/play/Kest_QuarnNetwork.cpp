#include "play/Kest_QuarnNetwork.h"

#include <algorithm>
#include <cmath>

#include "game/PrefKeys.h"
#include "play/CarControl.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/gui/Gui.h"
#include "platform/net/RoomClient.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/vehicles/CarCameraRig.h"
#include "platform/vehicles/CarController.h"

namespace dw {

DW_COMPONENT(Kest_QuarnNetwork)

namespace {

constexpr std::string_view kDefaultPlayerName = "Player1";

std::string NameFromStore(Prefs& prefs) { return GetOrCreateString(prefs, keys::kPlayerName, kDefaultPlayerName); }

bool InsideWorld(Vec3 p) {
  const float m = wire::kMaxCoordinate;
  return std::fabs(p.x) <= m && std::fabs(p.y) <= m && std::fabs(p.z) <= m;
}

}  // namespace

void Kest_QuarnNetwork::Awake() {
  Prefs& prefs = world().service<Prefs>();
  if (GameObject* cam = world().Find("Camera")) mainCamera = cam->GetComponent<Camera>();
  NetView* v = view();
  if (!v || v->viewId == 0) {
    // A car no networked spawn made (the garage's turntable, traffic, a single-player run)
    // plays no part in a room even while the store says multiplayer; it only reads the keys,
    // so the garage's first start writes no more than its own.
    isMultiplayer = prefs.GetInt(keys::kIsMultiplayer);
    playerName = prefs.GetString(keys::kPlayerName);
    return;
  }
  if (!prefs.HasKey(keys::kIsMultiplayer)) prefs.SetInt(keys::kIsMultiplayer, 0);
  isMultiplayer = prefs.GetInt(keys::kIsMultiplayer);
  playerName = NameFromStore(prefs);
  networked_ = isMultiplayer == 1;
  if (!networked()) return;

  // The rig sits on a child of the car; switching the car's own object off would take the
  // whole car with it, so a rig on the car itself is switched as a component instead.
  kestCamera = GetComponentInChildren<CarCameraRig>(true);
  carController = GetComponent<CarController>();
  rigid = GetComponent<Rigidbody>();
  owner_ = v->isMine;
  if (!owner_) {
    ShowRig(false);
    if (carController) {
      carController->canControl = false;
      carController->externalController = true;
    }
    if (auto* control = GetComponent<CarControl>()) {
      control->hitPointsFromOwner = true;
      control->reportName = "remote player in slot " + std::to_string(v->ownerSlot);
    }
    CarControl::DropPlayerTag(gameObject());
  } else {
    playerName = NameFromStore(prefs);
    ShowRig(true);
    if (carController) carController->canControl = true;
  }
  gameObject().name += std::to_string(v->viewId);
}

void Kest_QuarnNetwork::ShowRig(bool on) {
  CarCameraRig* rig = kestCamera.get();
  if (!rig) return;
  if (&rig->gameObject() == &gameObject())
    rig->SetEnabled(on);
  else
    rig->gameObject().SetActive(on);
}

void Kest_QuarnNetwork::OnSerializeView(NetStream& stream) {
  if (!networked()) return;
  if (stream.isWriting())
    WriteMessage(stream);
  else
    Read(stream);
}

void Kest_QuarnNetwork::WriteMessage(NetStream& s) {
  // A car outside a room found neither at creation.
  if (!carController) carController = GetComponent<CarController>();
  if (!rigid) rigid = GetComponent<Rigidbody>();
  const CarController* c = carController.get();
  const CarNetState d = c ? CarNetState::Capture(*c) : CarNetState{};
  s.SendNext(d.gasInput);
  s.SendNext(d.brakeInput);
  s.SendNext(d.steerInput);
  s.SendNext(d.handbrakeInput);
  s.SendNext(d.boostInput);
  s.SendNext(d.clutchInput);
  s.SendNext(d.idleInput);
  s.SendNext(static_cast<int32_t>(d.currentGear));
  s.SendNext(static_cast<int32_t>(d.direction));
  s.SendNext(d.changingGear);
  s.SendNext(d.semiAutomaticGear);
  s.SendNext(d.fuelInput);
  s.SendNext(d.engineRunning);
  s.SendNext(d.lowBeamHeadLightsOn);
  s.SendNext(d.highBeamHeadLightsOn);
  s.SendNext(static_cast<int32_t>(d.indicatorsOn));
  s.SendNext(transform().position());
  s.SendNext(transform().rotation());
  // A paused game stands still for everyone else too.
  s.SendNext(rigid && time().timeScale > 0 ? rigid->velocity() : Vec3{});
  s.SendNext(std::string_view(playerName));
  // A hit can take a car far below zero before its next step marks it dead at −1; dead is −1
  // on the wire, so no copy refuses the message that tells it its car died.
  const auto* control = GetComponent<CarControl>();
  s.SendNext(control ? std::clamp(control->hitPoints, kMinHitPoints, kMaxHitPoints) : 0.0f);
}

void Kest_QuarnNetwork::Read(NetStream& s) {
  CarNetState d;
  d.gasInput = s.ReceiveFloat();
  d.brakeInput = s.ReceiveFloat();
  d.steerInput = s.ReceiveFloat();
  d.handbrakeInput = s.ReceiveFloat();
  d.boostInput = s.ReceiveFloat();
  d.clutchInput = s.ReceiveFloat();
  d.idleInput = s.ReceiveFloat();
  d.currentGear = s.ReceiveInt();
  d.direction = s.ReceiveInt();
  d.changingGear = s.ReceiveBool();
  d.semiAutomaticGear = s.ReceiveBool();
  d.fuelInput = s.ReceiveFloat();
  d.engineRunning = s.ReceiveBool();
  d.lowBeamHeadLightsOn = s.ReceiveBool();
  d.highBeamHeadLightsOn = s.ReceiveBool();
  const int32_t indicators = s.ReceiveInt();
  const Vec3 pos = s.ReceiveVec3();
  const Quat rot = s.ReceiveQuat();
  const Vec3 vel = s.ReceiveVec3();
  std::string name = s.ReceiveString();
  const float hp = s.ReceiveFloat();

  const char* bad = nullptr;
  if (!s.ok()) bad = "a value missing, of the wrong type or not finite";
  else if (indicators < 0 || indicators > static_cast<int32_t>(IndicatorsOn::All)) bad = "turn indicators";
  else if (d.direction != 1 && d.direction != -1) bad = "direction";
  else if (d.currentGear < 0 || d.currentGear > kMaxGear) bad = "gear";
  else if (!InsideWorld(pos)) bad = "position";
  else if (std::fabs(std::sqrt(Quat::Dot(rot, rot)) - 1.0f) > kRotationTolerance) bad = "rotation";
  else if (vel.SqrMagnitude() > kMaxSpeed * kMaxSpeed) bad = "velocity";
  else if (Utf8Length(name) > kMaxNameChars) bad = "player name";  // the stream checked it is UTF-8 without control characters
  else if (hp < kMinHitPoints || hp > kMaxHitPoints) bad = "hit points";
  if (bad) {
    ++rejected_;
    const uint32_t id = view() ? view()->viewId : 0;
    Log::Warning("view " + std::to_string(id) + ": stream message dropped (" + bad + "), " + std::to_string(rejected_) +
              " so far");
    return;
  }
  d.indicatorsOn = static_cast<IndicatorsOn>(indicators);
  received = d;
  correctPlayerPos = pos;
  correctPlayerRot = rot;
  currentVelocity = vel;
  if (name != playerName || !got_)
    if (auto* control = GetComponent<CarControl>())
      control->reportName = name + " in slot " + std::to_string(view() ? view()->ownerSlot : -1);
  playerName = std::move(name);
  if (hp < 0) deadReceived_ = true;
  hitPoints = hp;
  updateTime = static_cast<float>(time().time);
  got_ = true;
}

void Kest_QuarnNetwork::FixedUpdate() {
  if (!networked() || owner_) return;
  CarController* c = carController.get();
  if (c) c->externalController = true;
  if (!got_) return;
  Follow(time().deltaTime);
  if (c) received.ApplyTo(*c);
  TakeHitPoints();
}

void Kest_QuarnNetwork::Follow(float step) {
  const float sinceMessage = static_cast<float>(time().time) - updateTime;
  const float age = std::clamp(sinceMessage, 0.0f, kPredictionLimit);
  const Vec3 predicted = correctPlayerPos + currentVelocity * age;
  Transform& t = transform();
  if (Vec3::Distance(t.position(), predicted) >= kSnapDistance) {
    t.SetPositionAndRotation(predicted, correctPlayerRot);
  } else {
    const float f = step * kGlideRate;
    t.SetPositionAndRotation(Vec3::Lerp(t.position(), predicted, f), Quat::Lerp(t.rotation(), correctPlayerRot, f));
  }
  // The glide alone closes a tenth of the gap a step, so a copy chasing a moving car trails it
  // by 0.18 s of its speed (4 m at 80 km/h). Moving the body with the owner's velocity while
  // the prediction runs leaves the glide only the error to close; after that the copy's body
  // is left to its own physics and the glide holds it at the prediction's end.
  if (Rigidbody* body = rigid.get(); body && sinceMessage < kPredictionLimit) body->SetVelocity(currentVelocity);
}

void Kest_QuarnNetwork::TakeHitPoints() {
  auto* control = GetComponent<CarControl>();
  if (!control) return;
  // The owner respawned its car: bring the copy back to life with it.
  if (deadReceived_ && hitPoints > 0) {
    control->Revive();
    deadReceived_ = false;
  }
  control->hitPoints = hitPoints;
}

std::optional<Rect> Kest_QuarnNetwork::NameTagRect(const Camera& camera, Vec3 carPosition, float screenHeight) {
  const Vec3 p = camera.WorldToScreenPoint(carPosition + Vec3::Up());
  if (p.z <= 0) return std::nullopt;
  return Rect{p.x - 100, screenHeight - p.y - 20, 200, 20};
}

void Kest_QuarnNetwork::OnGUI() {
  if (!networked() || owner_ || !mainCamera) return;
  const auto* net = world().findService<RoomClient>();
  if (!net || !net->connected() || !net->inRoom()) return;
  Gui& gui = Gui::Of(*this);
  if (auto r = NameTagRect(*mainCamera, transform().position(), static_cast<float>(gui.screenHeight())))
    gui.Label(*r, playerName, nameTagStyle);
}

}  // namespace dw
