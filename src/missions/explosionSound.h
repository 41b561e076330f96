#pragma once
// Marks the object that carries an explosion's sound; it does nothing itself.
#include "platform/core/Behaviour.h"

namespace dw {

class explosionSound : public Behaviour {
 public:
  static void Reflect(auto&) {}
};

}  // namespace dw
