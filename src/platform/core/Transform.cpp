/*
 * Keeps each transform's pose as local values and works out the world pose only when it is asked
 * for. Setters turn world input into local values through the parent, then Invalidate marks the
 * caches stale down the tree and lists watched transforms in the world. Getters call UpdateCache,
 * which refreshes the parent first and then this transform. Reparenting relinks the child lists,
 * moves the tracked counts from the old ancestors to the new ones, and ends with the same
 * invalidation.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace dw {

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// Walks down one name at a time: "Body/Arm" looks for Body among the direct children, then Arm
// among Body's. The first match in child order wins, without going back to try a namesake, and an
// empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject().name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// The tracked counts come off the old ancestors while parent_ still leads to them. Caches are left
// as they are, so a caller that keeps the transform has to invalidate it.
void Transform::Detach() {
  if (!parent_) return;
  auto& c = parent_->children_;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
  for (Transform* t = parent_; t; t = t->parent_) t->trackedBelow_ -= trackedBelow_;
  parent_ = nullptr;
}

void Transform::AddTracked(int n) {
  for (Transform* t = this; t; t = t->parent_) t->trackedBelow_ += n;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // Hanging a transform under itself or its own descendant would close a loop, and the walks along
  // parent_ would never end.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(*this))) return;
  // Read before Detach, because these getters go through the old parent.
  Vec3 p = position();
  Quat r = rotation();
  Vec3 s = lossyScale();
  Detach();
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    for (Transform* t = parent_; t; t = t->parent_) t->trackedBelow_ += trackedBelow_;
  }
  if (worldPositionStays) {
    if (parent_) {
      Vec3 ps = parent_->lossyScale();
      // World scale 6 under a parent of 2 becomes 3; a zero parent axis cannot be divided by, so
      // the world value is stored as it is.
      localScale_ = {ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z};
      localRotation_ = Quat::Inverse(parent_->rotation()) * r;
      localPosition_ = parent_->InverseTransformPoint(p);
    } else {
      localScale_ = s;
      localRotation_ = r;
      localPosition_ = p;
    }
  }
  Invalidate();
  owner_->OnParentChanged();
}

void Transform::Invalidate() {
  dirty_ = true;
  ++version_;
  if (watchers_ && !listed_) NoteChange();
  for (Transform* c : children_) c->InvalidateFromAbove();
}

void Transform::InvalidateFromAbove() {
  // A stale cache has stale caches under it (each is brought up to date after its parent), so
  // with nothing tracked below there is nothing more to tell.
  if (dirty_ && trackedBelow_ == 0) return;
  dirty_ = true;
  ++version_;
  if (watchers_ && !listed_) NoteChange();
  for (Transform* c : children_) c->InvalidateFromAbove();
}

void Transform::NoteChange() {
  // The flag limits a transform to one entry until TakeMovedTransforms clears it.
  listed_ = true;
  owner_->world().moved_.emplace_back(this);
}

void Transform::UpdateCache() const {
  if (!dirty_) return;
  Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // Asking the parent refreshes it first, so an up-to-date cache implies up-to-date caches all
    // the way up, which the early return in InvalidateFromAbove relies on.
    world_ = parent_->localToWorldMatrix() * local;
    worldRotation_ = (parent_->rotation() * localRotation_).Normalized();
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  worldPosition_ = world_.GetPosition();
  dirty_ = false;
}

const Mat4& Transform::localToWorldMatrix() const {
  UpdateCache();
  return world_;
}

Vec3 Transform::position() const {
  UpdateCache();
  return worldPosition_;
}

Quat Transform::rotation() const {
  UpdateCache();
  return worldRotation_;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s = Vec3::Scale(s, p->localScale_);
  return s;
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  Invalidate();
}

void Transform::SetLocalRotation(Quat q) {
  localRotation_ = q.Normalized();
  Invalidate();
}

void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  Invalidate();
}

void Transform::SetPosition(Vec3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Invalidate();
}

void Transform::SetRotation(Quat q) {
  localRotation_ = (parent_ ? Quat::Inverse(parent_->rotation()) * q : q).Normalized();
  Invalidate();
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
    localRotation_ = (Quat::Inverse(parent_->rotation()) * q).Normalized();
  } else {
    localPosition_ = p;
    localRotation_ = q.Normalized();
  }
  Invalidate();
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
  // Undo translation, rotation and scale in turn rather than inverting the full matrix: exact
  // for the usual non-skewed hierarchies and far cheaper.
  Vec3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
  Vec3 d = Quat::Inverse(localRotation_) * (local - localPosition_);
  // For an unrotated root at x = 10 with scale 2, x = 14 gives 4 / 2 = 2. An axis scaled to zero
  // has no inverse and yields 0.
  return {localScale_.x != 0 ? d.x / localScale_.x : 0, localScale_.y != 0 ? d.y / localScale_.y : 0,
          localScale_.z != 0 ? d.z / localScale_.z : 0};
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
  Vec3 d = target - position();
  if (d.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::Rotate(Vec3 e, Space space) {
  Quat q = Quat::Euler(e);
  // Multiplying on the right turns about the transform's own axes, on the left about the world's.
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
  Quat q = Quat::AngleAxis(degrees, axis);
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat q = Quat::AngleAxis(degrees, axis);
  SetPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::Translate(Vec3 d, Space space) {
  SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}

}  // namespace dw
