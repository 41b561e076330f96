#pragma once
// Marks the road network's parent object; it does nothing itself.
#include "platform/core/Behaviour.h"

namespace dw {

class wayScript : public Behaviour {
 public:
  static void Reflect(auto&) {}
};

}  // namespace dw
