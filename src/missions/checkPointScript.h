#pragma once
// An ordered list of checkpoint objects: a police car copies it into its route when it starts.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class checkPointScript : public Behaviour {
 public:
  std::vector<Ref<GameObject>> checkPoints;

  static void Reflect(auto& t) { t.field("checkPoints", &checkPointScript::checkPoints); }
};

}  // namespace dw
