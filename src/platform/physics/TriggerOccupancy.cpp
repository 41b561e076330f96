/*
 * Keeps one flat list with an entry per collider inside; arrivals, departures and the body count
 * all come from searching it for entries sharing a body.
 */
#include "platform/physics/TriggerOccupancy.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace dw {

GameObject* TriggerOccupancy::Enter(Collider& other) {
  for (const Entry& e : inside_)
    if (e.collider == &other) return nullptr;
  Rigidbody* rb = other.attachedRigidbody();
  GameObject* body = rb ? &rb->gameObject() : &other.gameObject();
  // Asked before the push, since afterwards the new entry itself would match.
  const bool first = !Contains(*body);
  inside_.push_back({&other, body});
  return first ? body : nullptr;
}

GameObject* TriggerOccupancy::Exit(Collider& other) {
  auto it = std::find_if(inside_.begin(), inside_.end(), [&](const Entry& e) { return e.collider == &other; });
  if (it == inside_.end()) return nullptr;
  GameObject* body = it->body.get();
  // Erased before Contains is asked, or the leaving collider's own entry would still hold its body
  // inside.
  inside_.erase(it);
  return body && !Contains(*body) ? body : nullptr;
}

int TriggerOccupancy::count() const {
  int n = 0;
  for (size_t i = 0; i < inside_.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = inside_[j].body == inside_[i].body;
    // Only a body's earliest entry counts: bodies A, A, B add 1, 0, 1 and give 2.
    n += !seen;
  }
  return n;
}

bool TriggerOccupancy::Contains(const GameObject& body) const {
  return std::any_of(inside_.begin(), inside_.end(), [&](const Entry& e) { return e.body == &body; });
}

}  // namespace dw
