#pragma once
// Keeps a rigid body's centre of mass on a marker object: each frame the marker's position,
// in the body's own frame, becomes the centre of mass when it has moved. Works from the body's
// object or any child of it. An unset marker leaves the centre of mass where it was.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace dw {

class Rigidbody;
class Transform;

class CenterOfMassRuntimeChanger : public Behaviour {
 public:
  Ref<Transform> Target;
  Ref<Rigidbody> rigidBody;  // found on this object or its parents at start
  Vec3 Point;

  void Start() override;
  void Update() override;

  static void Reflect(auto& t) {
    t.field("Target", &CenterOfMassRuntimeChanger::Target).field("Point", &CenterOfMassRuntimeChanger::Point);
  }
};

}  // namespace dw
