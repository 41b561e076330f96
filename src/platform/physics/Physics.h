#pragma once
// The physics world of one World, over Bullet. Obtain it with world.service<Physics>().
//
// One fixed step (FixedStep, after every FixedUpdate of the step):
//   1. pick up what game code moved: static and kinematic colliders and bodies whose transform
//      changed are moved there (kinematic bodies and dynamic ones alike are teleported; use
//      Rigidbody::MovePosition to sweep a kinematic body), colliders moved on a body's children
//      take their new place in the body, and a changed layer re-filters its pairs;
//   2. body drag, then every wheel collider (suspension, tyre forces, wheel spin);
//   3. Bullet steps once with the step's length (no sub-steps, no clock of its own);
//   4. trigger and collision callbacks, buffered during the step and delivered now, while the
//      transforms still show the poses at which the contacts were found;
//   5. the moved bodies' poses are written back to their transforms.
//
// Events. A pair of colliders reports when at least one side has a body: trigger pairs (either
// side a trigger) for any body, kinematic included; collision pairs only when one side is a
// dynamic body. In collisions a body's solid colliders count as one side: a car built of two or
// three boxes that hits another body is one collision per step, carrying the contacts of all
// its boxes (each contact names its own two colliders; Collision::collider is the other side's
// collider of the oldest contact, and the callbacks go to that contact's colliders' objects and
// their bodies' objects). Triggers count colliders: a trigger hears each solid collider that
// enters it (TriggerOccupancy counts bodies). Each callback goes to the components of the collider's object and, when the
// collider sits on a child, to those of its body's object. Enter comes in the first step the
// pair touches — solid colliders from the first contact point Bullet keeps (within its contact
// distance, a couple of centimetres), which is the step whose solver takes the impact, so the
// relative velocity is the impact's; triggers while they overlap. Stay comes in every later
// step the pair still touches, Exit in the first step it no longer does. Per step: trigger
// events first, then collisions, each in the order the colliders were enabled.
//
// Switching off. A collider leaves the Bullet world when it, its object or its body's object is
// switched off or destroyed, and comes back when switched on. Its overlaps end then: whoever
// is still active on the other side (and on its own side, if only the collider component was
// switched off) gets the matching Exit, in the next fixed step's callbacks, or at once when
// the collider is being destroyed, so that the argument is still valid. The side that went
// inactive gets nothing, as an inactive object gets no hooks. Coming back while still
// overlapping gives Enter again, to both sides. A callback may switch off, destroy or create
// objects freely; the rest of the step's callbacks still reach every receiver that is active
// (so a trigger that switches itself off on Enter has still told the other side Enter, and
// Exit follows in the next step).
//
// Layers. data/layers.json names the layers and says which of them meet:
//   { "layers": ["Default", ...],
//     "collisions": { "VisibleTrigger": ["VisibleTrigger", "CameraTrigger"], ... } }
// A layer listed under "collisions" meets only the layers in its list; layers not listed meet
// every layer that does not exclude them. Two layers meet when neither excludes the other.
// Solid colliders on a body's children take part in pair filtering under the body's layer;
// triggers keep their own object's layer.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/WorldSystem.h"
#include "platform/physics/Collision.h"

namespace dw {

class Behaviour;
class Collider;
class Joint;
class Rigidbody;
class WheelCollider;
class World;

namespace physics_detail {
struct Impl;
struct ColliderProxy;
struct BodyProxy;
}  // namespace physics_detail

class Physics : public WorldSystem {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static constexpr int kAllLayers = -1;
  static constexpr int kIgnoreRaycastLayer = 2;
  // Every layer but "Ignore Raycast".
  static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
  // m; an "unlimited" ray is this long.
  static constexpr float kMaxRayLength = 100000.0f;

  explicit Physics(World& world);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  void FixedStep(float dt) override;

  Vec3 gravity() const;
  void SetGravity(Vec3 g);

  // The nearest collider along the ray, or nothing. A ray that starts inside a collider does
  // not report that collider. Colliders enabled this frame are seen; a static collider moved by
  // game code is seen at its new place from the next fixed step on.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                    int layerMask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide);

  // The mask for rays that look ahead along a way (AI sensors, traffic, police): every layer
  // but those that only mark places, "Ignore Raycast" (checkpoints, mission and city areas),
  // "VisibleTrigger" and "CameraTrigger" (visibility). Cast it with QueryTriggers::Ignore: a
  // look-ahead ray then stops only at what a car could hit, whichever layer a trigger is on.
  int LookAheadMask() const;

  // A mask of the named layers (names from data/layers.json); unknown names add nothing.
  int GetMask(std::initializer_list<std::string_view> layerNames) const;
  int LayerIndex(std::string_view name) const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class WheelCollider;
  friend class MeshCollider;
  friend class Joint;

  void Add(Collider& c);
  void Remove(Collider& c);
  void Rebuild(Collider& c);  // shape or trigger flag changed
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);
  void KinematicChanged(Rigidbody& rb);
  void MassChanged(Rigidbody& rb);
  void CenterOfMassChanged(Rigidbody& rb);
  void Add(Joint& j);
  void Remove(Joint& j);

  std::unique_ptr<physics_detail::Impl> impl_;
};

}  // namespace dw
