/*
 * Drives the trailer from the physics step: read the driver's axis, measure speed and set tyre
 * grip, move the support leg, then set the brakes. CalculateStiffness must come before
 * BrakeTorque, which uses the speed it stores in carSpeedKPH. Trigger events couple the trailer
 * and a key or button uncouples it; isConnected carries that state to the input, the leg and the
 * GUI.
 */
#include "vehicle/TrailerControl.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/gui/AutoResize.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/CarCameraRig.h"

namespace dw {

DW_COMPONENT(TrailerControl)

void TrailerControl::Start() {
  body_ = Ref<Rigidbody>(GetComponent<Rigidbody>());
  if (Rigidbody* rb = body_.get()) {
    // The marker's local position is passed on as it is, with no conversion through parent
    // objects.
    if (const Transform* c = COM.get()) rb->SetCenterOfMass(c->localPosition());
    rb->SetMass(trailerMass + cargoMass);
  } else {
    Log::Warning("TrailerControl on " + gameObject().name + ": no rigid body");
  }
  SetupWheelFrictionCurve();
  if (const Transform* s = support.get())
    supportStartPos = s->localPosition();
  else
    Log::Warning("TrailerControl on " + gameObject().name + ": no support leg");
  // Empty entries go first because CalculateStiffness dereferences the front wheel unchecked.
  std::erase_if(wColAll, [](const Ref<WheelCollider>& w) { return !w; });
  if (wColAll.empty()) Log::Warning("TrailerControl on " + gameObject().name + ": no wheels");
}

void TrailerControl::SetupWheelFrictionCurve() {
  // The slips and stiffness set here stay in force; Grip replaces the two force values every
  // physics step.
  for (WheelFrictionCurve* c : {&wfcF, &wfcS}) {
    c->extremumSlip = 1;
    c->extremumValue = 300;
    c->asymptoteSlip = 2;
    c->asymptoteValue = 150;
    c->stiffness = 1;
  }
}

void TrailerControl::CalculateStiffness() {
  Rigidbody* rb = body_.get();
  // In the trailer's own axes x is sideways and z is forward. Without a body the velocity counts
  // as zero.
  const Vec3 v = rb ? transform().InverseTransformDirection(rb->velocity()) : Vec3{};
  if (!wColAll.empty()) {
    const WheelCollider& w = *wColAll.front();
    // Turns per minute times circumference, made hourly and then kilometres: 100 rpm on a 0.5 m
    // wheel gives 18.84 km/h.
    carSpeedKPH = w.rpm() * w.radius * 2 * 3.14f * 60 / 1000;
  }
  Grip(v);
  for (const Ref<WheelCollider>& w : wColAll)
    if (WheelCollider* wc = w.get()) {
      wc->forwardFriction = wfcF;
      wc->sidewaysFriction = wfcS;
    }
}

void TrailerControl::Grip(Vec3 v) {
  // Sideways speed squared, so the limit of 2 below is about 1.4 m/s.
  const float s = v.x * v.x;
  const float speed = std::abs(carSpeedKPH);
  if (speed < 15 && s < 2) {
    // Held fast near a standstill. Divided by at least 1 km/h: just above 0 the grip would
    // otherwise leap a thousandfold past the standstill value.
    const float k = std::max(speed, 1.0f);
    // At 10 km/h this gives 250 and 125; at 1 km/h or less, 2500 and 1250.
    wfcS.extremumValue = 2500 / k;
    wfcS.asymptoteValue = 1250 / k;
  } else {
    const float e = frictionSidewaysExtremumValue;
    // Grip falls with the square of the sideways speed: with e = 300, sliding at 10 m/s leaves 200
    // and an asymptote of 100. The setting must not be negative, as std::clamp needs its upper
    // bound at or above the lower.
    wfcS.extremumValue = std::clamp(e - s, 0.0f, e);
    wfcS.asymptoteValue = std::clamp(e * 0.5f - s * 0.5f, 0.0f, e * 0.5f);
  }
  // Below 1 m/s forward with no input the wheels hold fast; otherwise forward grip also weakens
  // with the sideways slide s, not with forward speed.
  if (v.z * v.z < 1 && inputTorque == 0) {
    wfcF.extremumValue = 2500;
    wfcF.asymptoteValue = 1250;
  } else {
    const float e = frictionForwardExtremumValue;
    wfcF.extremumValue = std::clamp(e - s, 0.0f, e);
    wfcF.asymptoteValue = std::clamp(e * 0.5f - s * 0.5f, 0.0f, e * 0.5f);
  }
  // The floors come last so that a fast slide, where the clamps reach 0, still leaves some grip:
  // at least 100 and 50 with the default settings.
  wfcF.extremumValue = std::max(wfcF.extremumValue, frictionForwardMinValue);
  wfcF.asymptoteValue = std::max(wfcF.asymptoteValue, frictionForwardMinValue * 0.5f);
  wfcS.extremumValue = std::max(wfcS.extremumValue, frictionSidewaysMinValue);
  wfcS.asymptoteValue = std::max(wfcS.asymptoteValue, frictionSidewaysMinValue * 0.5f);
}

void TrailerControl::setSupport() {
  Transform* leg = support.get();
  if (!leg) return;
  const float y = leg->localPosition().y;
  // Moves 1 cm per physics step, so 0.5 m takes about 50 steps. supportStartPos is the running
  // position, written back to the leg below, and the last step may pass the limit by less than 1
  // cm.
  if (isConnected && y < supportUpY) supportStartPos.y += 0.01f;
  if (!isConnected && y > supportUpY - supportLength) supportStartPos.y -= 0.01f;
  leg->SetLocalPosition(supportStartPos);
}

void TrailerControl::FixedUpdate() {
  if (isConnected) inputTorque = world().service<Input>().GetAxis("Vertical");
  CalculateStiffness();
  setSupport();
  const float brake = BrakeTorque();
  for (const Ref<WheelCollider>& w : wColAll)
    if (WheelCollider* wc = w.get()) wc->brakeTorque = brake;
}

float TrailerControl::BrakeTorque() const {
  // Hard only against the direction of travel: braking while rolling forward, throttle while
  // rolling back.
  if (inputTorque < 0 && carSpeedKPH > 0) return maxBrake;
  if (inputTorque > 0 && carSpeedKPH < 0) return maxBrake;
  // Covers no input and wheels at rest too, since both tests above are strict.
  return minBrake;
}

void TrailerControl::Couple(Rigidbody& truck, Vec3 couplingLocal) {
  if (isConnected || hitch_) return;
  BallJoint& j = gameObject().AddComponent<BallJoint>();
  j.connectedBody = Ref<Rigidbody>(&truck);
  // In the trailer's local space; OnTriggerEnter converts the coupling's world position before
  // calling.
  j.anchor = couplingLocal;
  j.axis = {0, 0, 1};
  j.swingLimit = 80;
  j.twistLimit = 25;
  hitch_ = Ref<BallJoint>(&j);
  isConnected = true;
  TellCameras(&truck.transform());
  world().service<Audio>().PlayClipAtPoint(connectSound, transform().TransformPoint(couplingLocal));
}

void TrailerControl::TellCameras(const Transform* truck) {
  // A chase camera behind the truck would sit inside the trailer's box.
  for (CarCameraRig* rig : world().FindObjectsOfType<CarCameraRig>()) {
    const bool follows = truck ? rig->playerCar.get() == truck : rig->towed() == &transform();
    if (follows) rig->SetTowed(truck ? &transform() : nullptr);
  }
}

void TrailerControl::UncoupleClick() {
  if (BallJoint* j = hitch_.get()) world().Destroy(*j);
  hitch_ = nullptr;
  // Both checks must run before isConnected is cleared. The click can also arrive while uncoupled,
  // and then the cameras and the wait are left alone.
  if (isConnected) TellCameras(nullptr);
  if (isConnected) waitForExit_ = headInside_;
  isConnected = false;
}

void TrailerControl::OnTriggerEnter(Collider& other) {
  if (other.gameObject().name != "head") return;
  // Recorded before the early return, so it stays right while coupled and UncoupleClick can rely
  // on it. If the head has already left, no wait is set, as no exit would come to end it.
  headInside_ = true;
  if (waitForExit_ || isConnected) return;
  // The coupling is the trigger the head came into: the first trigger collider on the trailer.
  Rigidbody* truck = other.attachedRigidbody();
  // Ignores a head with no rigid body and one that belongs to the trailer itself.
  if (!truck || truck == body_.get()) return;
  for (Collider* c : gameObject().GetComponentsInChildren<Collider>())
    if (c->isTrigger()) {
      Couple(*truck, transform().InverseTransformPoint(c->transform().position()));
      return;
    }
}

void TrailerControl::OnTriggerExit(Collider& other) {
  if (other.gameObject().name != "head") return;
  headInside_ = false;
  // The head has left, so the next entry may couple again.
  waitForExit_ = false;
}

void TrailerControl::Update() {
  if (isConnected && world().service<Input>().GetKeyDown(uncoupleKey)) UncoupleClick();
}

void TrailerControl::OnGUI() {
  if (!isConnected) return;
  Gui& gui = Gui::Of(*this);
  // The button's rectangle is in a 480 by 320 layout: 390 + 80 leaves 10 units to the right edge.
  AutoResize(gui, 480, 320);
  if (gui.Button({390, 60, 80, 28}, "Uncouple")) UncoupleClick();
}

}  // namespace dw
