#pragma once
// A skid mark that removes itself from the scene once it has lain `lifeTime` seconds (scaled
// game time). A mark a car's SkidMarks reuses is only switched off, and starts its life anew
// each time it is laid again.
#include "platform/core/Behaviour.h"

namespace dw {

class destroySkidmark : public Behaviour {
 public:
  float lifeTime = 1;   // s
  float startTime = 0;  // s of game time when it was laid
  bool pooled = false;  // switched off instead of destroyed, to be laid again

  void OnEnable() override;
  void Start() override;
  void FixedUpdate() override;

  static void Reflect(auto& t) {
    t.field("lifeTime", &destroySkidmark::lifeTime).field("pooled", &destroySkidmark::pooled);
  }
};

}  // namespace dw
