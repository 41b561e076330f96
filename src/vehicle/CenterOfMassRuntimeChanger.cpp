#include "vehicle/CenterOfMassRuntimeChanger.h"

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Rigidbody.h"

namespace dw {

DW_COMPONENT(CenterOfMassRuntimeChanger)

void CenterOfMassRuntimeChanger::Start() {
  rigidBody = Ref<Rigidbody>(GetComponentInParent<Rigidbody>());
  if (!rigidBody) Log::Warning("CenterOfMassRuntimeChanger on " + gameObject().name + ": no rigid body above it");
}

void CenterOfMassRuntimeChanger::Update() {
  Rigidbody* rb = rigidBody.get();
  const Transform* target = Target.get();
  if (!rb || !target) return;
  // The centre of mass is in the body's frame; this component may sit on a child of it.
  const Vec3 local = rb->transform().InverseTransformPoint(target->position());
  if (!Approximately(local, rb->centerOfMass())) rb->SetCenterOfMass(local);
}

}  // namespace dw
