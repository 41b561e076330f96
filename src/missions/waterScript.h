#pragma once
// Marks a body of water; it does nothing itself.
#include "platform/core/Behaviour.h"

namespace dw {

class waterScript : public Behaviour {
 public:
  static void Reflect(auto&) {}
};

}  // namespace dw
