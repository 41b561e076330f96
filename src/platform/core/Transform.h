#pragma once
// Position, rotation and scale of a game object relative to its parent, and the hierarchy.
// World values are cached and recomputed only after something above them moved.
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace dw {

class GameObject;

enum class Space { Self, World };

class Transform : public Object {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const { return parent_; }
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(i); }
  const std::vector<Transform*>& children() const { return children_; }
  // Child by name, or by a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;
  // worldPositionStays keeps the world pose; otherwise the local values are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }

  const Mat4& localToWorldMatrix() const;
  Vec3 TransformPoint(Vec3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return Quat::Inverse(rotation()) * d; }

  void LookAt(Vec3 target, Vec3 worldUp = Vec3::Up());
  void LookAt(const Transform& target, Vec3 worldUp = Vec3::Up()) { LookAt(target.position(), worldUp); }
  void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  void Translate(Vec3 d, Space space = Space::Self);

  // Bumped every time this transform's world pose may have changed, for tracked transforms
  // (Track): lets physics notice moves made by game code. An untracked transform's world pose
  // is still always right, but a move of its parent while its cached pose is stale anyway need
  // not reach it or anything under it: a walking figure's limbs cost its root's move nothing
  // while no one looks at them.
  unsigned version() const { return version_; }
  void Track() { AddTracked(1); }
  void Untrack() { AddTracked(-1); }

  // A watched transform is listed in its world (World::TakeMovedTransforms) once after it moves,
  // itself or through a parent, or its object changes layer: physics watches the objects of its
  // static colliders, so a step looks at the few that moved instead of every building of a city.
  // Watches are counted; each Watch is ended by one Unwatch.
  void Watch() { ++watchers_; }
  void Unwatch() { --watchers_; }

 private:
  friend class GameObject;
  friend class World;
  void Invalidate();
  void InvalidateFromAbove();
  void AddTracked(int n);  // to this transform and every one above it
  void Detach();
  void UpdateCache() const;
  void NoteChange();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::One();
  mutable bool dirty_ = true;
  mutable Mat4 world_;
  mutable Vec3 worldPosition_;
  mutable Quat worldRotation_;
  unsigned version_ = 0;
  unsigned watchers_ = 0;
  int trackedBelow_ = 0;  // tracked transforms at or under this one
  bool listed_ = false;  // in the world's list of moved transforms
};

}  // namespace dw
