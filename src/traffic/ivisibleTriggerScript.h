#pragma once
// A hiding volume: a traffic car whose visibility trigger leaves it is switched off, the same
// way the camera switches cars off (its motion kept, the camera's count of cars on lowered).
#include "platform/core/Behaviour.h"
#include "platform/physics/TriggerOccupancy.h"

namespace dw {

class ivisibleTriggerScript : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDisable() override { inside_.Clear(); }

  static void Reflect(auto&) {}

 private:
  TriggerOccupancy inside_;  // by body: the last of a trigger's boxes to leave is the exit
};

}  // namespace dw
