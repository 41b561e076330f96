#pragma once
// Gives a spawned car its visibility trigger (the "visibleTrigger" template) and carries the
// trigger with the car every fixed step while the car is on; switched off, the trigger stays
// where the car was.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class attachTriggerToCar : public Behaviour {
 public:
  Ref<GameObject> visibleTrigger;

  void Start() override;
  void FixedUpdate() override;

  static void Reflect(auto& t) { t.field("visibleTrigger", &attachTriggerToCar::visibleTrigger); }
};

}  // namespace dw
