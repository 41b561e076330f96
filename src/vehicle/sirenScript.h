#pragma once
// Marks a siren object (the lamp bar a mission or a chase switches on); it does nothing itself.
#include "platform/core/Behaviour.h"

namespace dw {

class sirenScript : public Behaviour {
 public:
  static void Reflect(auto&) {}
};

}  // namespace dw
