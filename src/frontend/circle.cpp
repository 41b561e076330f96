#include "frontend/circle.h"

#include "platform/core/Time.h"
#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(circle)

void circle::Turn(float degrees) {
  transform().Rotate(Vec3::Up(), degrees, Space::World);
  // About the disc's centre, so a car set off-centre rides round instead of spinning in place.
  if (GameObject* c = car.get()) c->transform().RotateAround(transform().position(), Vec3::Up(), degrees);
}

void circle::Update() {
  if (speed != 0) Turn(speed * time().deltaTime);
}

}  // namespace dw
