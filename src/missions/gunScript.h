#pragma once
// A push pad: whatever body enters its trigger area gets the force `direction` once (over the
// coming fixed step). A car of several boxes is one body and one push; static colliders have
// no body and are left alone.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/physics/TriggerOccupancy.h"

namespace dw {

class gunScript : public Behaviour {
 public:
  Vec3 direction;  // N, world axes

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDisable() override;

  static void Reflect(auto& t) { t.field("direction", &gunScript::direction); }

 private:
  TriggerOccupancy inside_;
};

}  // namespace dw
