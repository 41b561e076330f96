#pragma once
// A money label for menu screens: the stored money ("1250$") on the UI text it sits on, read
// once when it starts and not refreshed.
#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"

namespace dw {

class getMoneyScript : public Behaviour {
 public:
  void Start() override;

  static void Reflect(auto&) {}
};

}  // namespace dw
