#pragma once
// The garage's turntable: a disc that turns slowly about its vertical axis and carries the
// display car standing on it round with it.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class circle : public Behaviour {
 public:
  float speed = 0;  // degrees per second about the vertical axis; 0 leaves the disc still
  Ref<GameObject> car;  // the car standing on the disc (the garage sets it)

  // Turns the disc and the car together about the disc's centre.
  void Turn(float degrees);

  void Update() override;

  static void Reflect(auto& t) { t.field("speed", &circle::speed); }
};

}  // namespace dw
