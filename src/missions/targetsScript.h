#pragma once
// A list of target objects kept for scene data; nothing reads it.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class targetsScript : public Behaviour {
 public:
  std::vector<Ref<GameObject>> targets;

  static void Reflect(auto& t) { t.field("targets", &targetsScript::targets); }
};

}  // namespace dw
