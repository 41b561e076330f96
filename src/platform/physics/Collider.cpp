#include "platform/physics/Collider.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternal.h"

namespace dw {

using physics_detail::Bt;

Physics& Collider::physics() const { return world().service<Physics>(); }

void Collider::OnEnable() { physics().Add(*this); }

// Leaving never makes a physics world: one that was never made holds nothing to remove, and
// making it now (while a failed load or the world's end tears objects down) could throw.
void Collider::OnDisable() {
  if (Physics* p = world().findService<Physics>()) p->Remove(*this);
}

void Collider::SetTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  if (proxy_) physics().Rebuild(*this);
}

void Collider::ShapeChanged() {
  if (proxy_) physics().Rebuild(*this);
}

Rigidbody* Collider::attachedRigidbody() const { return proxy_ && proxy_->body ? proxy_->body->rb : nullptr; }

namespace {
constexpr float kMinExtent = 1e-4f;  // m; Bullet shapes must not be flat
}

// ---- box -------------------------------------------------------------------------------------

void BoxCollider::SetCenter(Vec3 c) {
  center_ = c;
  ShapeChanged();
}

void BoxCollider::SetSize(Vec3 s) {
  size_ = s;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vec3 scale, Vec3& offset, bool) const {
  Vec3 half = Vec3::Scale(size_, scale) * 0.5f;
  half = {std::max(std::fabs(half.x), kMinExtent), std::max(std::fabs(half.y), kMinExtent),
          std::max(std::fabs(half.z), kMinExtent)};
  auto shape = std::make_unique<btBoxShape>(Bt(half));
  // Bullet keeps its margin inside a box; a thin box needs a thinner margin.
  float smallest = std::min({half.x, half.y, half.z});
  if (smallest < 2 * shape->getMargin()) shape->setMargin(smallest * 0.5f);
  shape->initializePolyhedralFeatures();  // whole contact patches against hulls (MeshCollider)
  offset = Vec3::Scale(center_, scale);
  return shape;
}

// ---- sphere ----------------------------------------------------------------------------------

void SphereCollider::SetCenter(Vec3 c) {
  center_ = c;
  ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vec3 scale, Vec3& offset, bool) const {
  float s = std::max({scale.x, scale.y, scale.z});
  offset = Vec3::Scale(center_, scale);
  return std::make_unique<btSphereShape>(std::max(std::fabs(radius_) * s, kMinExtent));
}

// ---- capsule ---------------------------------------------------------------------------------

void CapsuleCollider::SetCenter(Vec3 c) {
  center_ = c;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vec3 scale, Vec3& offset, bool) const {
  int axis = std::clamp(direction_, 0, 2);
  float across = 0, along = scale[axis];
  for (int i = 0; i < 3; ++i)
    if (i != axis) across = std::max(across, scale[i]);
  float r = std::max(std::fabs(radius_) * across, kMinExtent);
  float cylinder = std::max(std::fabs(height_) * along - 2 * r, 0.0f);
  offset = Vec3::Scale(center_, scale);
  switch (axis) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    default: return std::make_unique<btCapsuleShape>(r, cylinder);
  }
}

DW_COMPONENT(BoxCollider)
DW_COMPONENT(SphereCollider)
DW_COMPONENT(CapsuleCollider)

}  // namespace dw
