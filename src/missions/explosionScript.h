#pragma once
// An explosion trigger: each time the player's car enters its area, an instance of
// `explosionTemplate` appears at the trigger's pose (the template removes itself when its
// effect is over). A car of several boxes entering is one entry.
#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"
#include "platform/physics/TriggerOccupancy.h"

namespace dw {

class explosionScript : public Behaviour {
 public:
  TemplateRef explosionTemplate;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDisable() override;

  static void Reflect(auto& t) { t.field("explosionTemplate", &explosionScript::explosionTemplate); }

 private:
  TriggerOccupancy inside_;
};

}  // namespace dw
