#pragma once
// A traffic car's stand-in while the car is switched off: the trigger stays in the world where
// the car was, so the camera's trigger can find it and switch the car on again, and it keeps
// count of the other visibility triggers it overlaps, so that two cars are never switched on
// inside each other.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/TriggerOccupancy.h"

namespace dw {

class cameraTriggerScript;

class visibleTriggerScript : public Behaviour {
 public:
  Ref<GameObject> car;
  bool isActive = false;   // the car was switched on by this trigger and is still on
  bool isCollide = false;  // the last overlap event with another visibility trigger was an entry
  int i = 0;               // other visibility triggers overlapping now
  std::vector<Ref<GameObject>> collisions;  // those triggers
  Vec3 carSpeed;         // m/s, the car's velocity when it was last switched off
  Vec3 carAngularSpeed;  // rad/s, its spin then

  // Switching off always succeeds; switching on happens only when no overlapping trigger's car
  // is on (see the .cpp for the exact rule).
  void activateCar(bool active);

  // The camera trigger that admitted the car hears when the car goes off by any path (leaving
  // the camera, a hiding volume, this trigger going away), so its count of cars on stays true.
  void AdmittedBy(cameraTriggerScript& camera);

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Reflect(auto& t) {
    t.field("car", &visibleTriggerScript::car)
        .field("isActive", &visibleTriggerScript::isActive)
        .field("isCollide", &visibleTriggerScript::isCollide)
        .field("i", &visibleTriggerScript::i)
        .field("collisions", &visibleTriggerScript::collisions)
        .field("carSpeed", &visibleTriggerScript::carSpeed)
        .field("carAngularSpeed", &visibleTriggerScript::carAngularSpeed);
  }

 private:
  void SwitchOn();
  void Release();
  TriggerOccupancy overlaps_;  // by body: one other trigger is one overlap however it is built
  Ref<cameraTriggerScript> admittedBy_;
  // How the car's body was made: switched on, a driven car's body is dynamic again, and a
  // physics-free car's, carried by move targets, kinematic again.
  bool bodyKinematic_ = false;
  bool sawBody_ = false;
};

}  // namespace dw
