#pragma once
// A skittle that notes when it has reached a fall area (a trigger tagged "fallTrigger"). The
// flag is never cleared.
#include "platform/core/Behaviour.h"

namespace dw {

class skittleScript : public Behaviour {
 public:
  bool isFall = false;

  void OnTriggerEnter(Collider& other) override;

  static void Reflect(auto& t) { t.field("isFall", &skittleScript::isFall); }
};

}  // namespace dw
