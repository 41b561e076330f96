#pragma once
// An area that notices the player's car entering it and, as shipped, does nothing about it.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class disableControlsTriggerScript : public Behaviour {
 public:
  Ref<GameObject> mainSceneObject;

  void OnTriggerEnter(Collider& other) override;

  static void Reflect(auto& t) { t.field("mainSceneObject", &disableControlsTriggerScript::mainSceneObject); }
};

}  // namespace dw
