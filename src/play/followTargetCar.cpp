#include "play/followTargetCar.h"

#include "platform/core/World.h"
#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(followTargetCar)

void followTargetCar::LateUpdate() {
  Transform* car = target.get();
  if (!car) return;
  const float dt = time().deltaTime;
  const Vec3 at = car->position();
  const float wantedYaw = car->eulerAngles().y;
  const float wantedHeight = at.y + height;
  // Linear steps toward the wanted values: a damping d closes the fraction d·dt of the gap.
  const float yaw = Mathf::LerpAngle(transform().eulerAngles().y, wantedYaw, rotationDamping * dt);
  const float h = Mathf::Lerp(transform().position().y, wantedHeight, heightDamping * dt);
  const Vec3 behind = at - (Quat::Euler(0, yaw, 0) * Vec3::Forward()) * distance;
  pos = {behind.x, h, behind.z};
  transform().SetPosition(pos);
  transform().LookAt(*car);
}

}  // namespace dw
