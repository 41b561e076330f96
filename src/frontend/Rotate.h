#pragma once
// A constant spin about the object's own axes, for decorations. Each object starts at a random
// point of its turn, so several sharing one speed do not move in step.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace dw {

class Rotate : public Behaviour {
 public:
  Vec3 speed;  // degrees per second about the local x, y and z axes

  void Start() override;
  void Update() override;

  static void Reflect(auto& t) { t.field("speed", &Rotate::speed); }
};

}  // namespace dw
