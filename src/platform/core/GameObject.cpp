/*
 * Applies changes to an object's own state and leaves their effect on the hierarchy and its
 * components to the world.
 */
#include "platform/core/GameObject.h"

#include "platform/core/World.h"

namespace dw {

GameObject::GameObject(World& world, std::string n)
    : name(std::move(n)), world_(&world), transform_(*this), instanceID_(world.NextInstanceID()) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent();
  // A root has no parent to hold it back, so it counts as having an active one.
  world_->UpdateActivation(*this, p ? p->gameObject().activeInHierarchy_ : true);
}

void GameObject::SetLayer(int layer) {
  if (layer_ == layer) return;
  layer_ = layer;
  if (transform_.watchers_ && !transform_.listed_) transform_.NoteChange();
}

void GameObject::OnParentChanged() {
  Transform* p = transform_.parent();
  world_->UpdateActivation(*this, p ? p->gameObject().activeInHierarchy_ : true);
}

Behaviour& GameObject::Attach(std::unique_ptr<Behaviour> c) {
  Behaviour& b = *c;
  // Owner first: the component reaches its world and transform through it, also from Awake.
  b.owner_ = this;
  components_.push_back(std::move(c));
  world_->Register(b);
  if (activeInHierarchy_) {
    b.awoken_ = true;
    b.Awake();
    // Awake may have switched the component or object off, or made it live already, so the state
    // is read afresh.
    if (b.enabled_ && activeInHierarchy_ && !b.live_) world_->Enable(b);
  }
  return b;
}

}  // namespace dw
