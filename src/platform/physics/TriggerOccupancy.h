#pragma once
// Who is inside a trigger, counted by body: a car of three boxes that drives through a
// checkpoint is one arrival and one departure, not three of each.
//
// A component that owns a trigger keeps one and hands it the trigger callbacks:
//
//   void OnTriggerEnter(Collider& other) override {
//     if (GameObject* arrived = inside.Enter(other)) ...;   // its first collider came in
//   }
//   void OnTriggerExit(Collider& other) override {
//     if (GameObject* left = inside.Exit(other)) ...;       // its last collider went out
//   }
//   void OnDisable() override { inside.Clear(); }            // a trigger switched off hears no Exits
//
// A body here is the other collider's Rigidbody's object, or the collider's own object when it
// has no body. The body a collider came in with is remembered, so its Exit counts against the
// same body even when the collider leaves because it, its body or its object was switched off
// or destroyed (the physics world then sends the Exit without a body attached).
#include <vector>

#include "platform/core/Ref.h"

namespace dw {

class Collider;
class GameObject;

class TriggerOccupancy {
 public:
  // The body that `other` belongs to when it is that body's first collider inside (the body
  // went from 0 to 1 colliders in), else null. An Enter of a collider already inside counts once.
  GameObject* Enter(Collider& other);
  // The body that `other` belonged to when it was that body's last collider inside (1 to 0),
  // else null; also null for a collider that was not inside.
  GameObject* Exit(Collider& other);
  // Forgets everyone, reporting nothing: for when the trigger itself leaves the world.
  void Clear() { inside_.clear(); }

  int count() const;  // bodies inside
  bool empty() const { return inside_.empty(); }
  bool Contains(const GameObject& body) const;

 private:
  struct Entry {
    const Collider* collider;  // compared only: the physics world sends its Exit before it goes
    Ref<GameObject> body;
  };
  std::vector<Entry> inside_;
};

}  // namespace dw
