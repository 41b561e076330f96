#pragma once
// The base of every component. The world calls the hooks below; a hook runs only while the
// component is enabled and its object is active in the hierarchy (Awake: once, the first time
// the object is active). Order within a frame is written down next to World::Frame.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/Coroutine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace dw {

class Collider;
struct Collision;
class World;
struct Time;

class Behaviour : public Object {
 public:
  Behaviour() = default;
  ~Behaviour() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return owner_->transform(); }
  World& world() const { return owner_->world(); }
  const Time& time() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const { return live_; }
  bool destroying() const { return destroying_; }
  // Name of the component's type as scene data spells it (set by the registry; empty for
  // types made in code only).
  const std::string& typeName() const { return typeName_; }

  template <class T>
  T* GetComponent() const { return owner_->GetComponent<T>(); }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }

  // Runs the coroutine at once up to its first wait; it then resumes after the frame's
  // updates. It stops when this object is switched off or destroyed.
  void StartCoroutine(Coroutine co);
  void StopAllCoroutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}

  // The per-frame hooks and physics callbacks a component class overrides: the loop passes
  // over the others without touching the component (most components, meshes, colliders,
  // lights, override none of them), and physics hands its events only to the ones that take
  // them. Components made by AddComponent<T> or by the scene loader's factories know theirs;
  // one made any other way gets everything.
  enum HookBits : uint16_t {
    kFixedUpdateHook = 1,
    kUpdateHook = 2,
    kLateUpdateHook = 4,
    kOnGUIHook = 8,
    kTriggerEnterHook = 16,
    kTriggerStayHook = 32,
    kTriggerExitHook = 64,
    kCollisionEnterHook = 128,
    kCollisionStayHook = 256,
    kCollisionExitHook = 512,
    kEveryHook = 1023
  };
  template <class T>
  static constexpr uint16_t HooksOf() {
    using Plain = void (Behaviour::*)();
    using OnTrigger = void (Behaviour::*)(Collider&);
    using OnCollision = void (Behaviour::*)(const Collision&);
    uint16_t h = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Plain>) h |= kFixedUpdateHook;
    if constexpr (!std::is_same_v<decltype(&T::Update), Plain>) h |= kUpdateHook;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Plain>) h |= kLateUpdateHook;
    if constexpr (!std::is_same_v<decltype(&T::OnGUI), Plain>) h |= kOnGUIHook;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), OnTrigger>) h |= kTriggerEnterHook;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), OnTrigger>) h |= kTriggerStayHook;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), OnTrigger>) h |= kTriggerExitHook;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), OnCollision>) h |= kCollisionEnterHook;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionStay), OnCollision>) h |= kCollisionStayHook;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionExit), OnCollision>) h |= kCollisionExitHook;
    return h;
  }
  template <class T>
  void RunOnlyHooksOf() {
    hooks_ = HooksOf<T>();
  }
  bool overrides(HookBits hook) const { return (hooks_ & hook) != 0; }

 private:
  friend class GameObject;
  friend class World;
  friend class TypeRegistry;
  friend void SetTypeName(Behaviour& b, const std::string& name);

  GameObject* owner_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool live_ = false;  // enabled, object active, not destroyed: the hooks run
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  size_t startSlot_ = 0;  // its place in the world's start queue while startQueued_
  bool destroying_ = false;
  size_t index_ = 0;  // place in the world's component list
  uint16_t hooks_ = kEveryHook;
};

}  // namespace dw

namespace dw {

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  c->template RunOnlyHooksOf<T>();
  T& ref = *c;
  Attach(std::move(c));
  return ref;
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) {
  if (!includeInactive && !activeInHierarchy_ && !building_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* c : transform_.children())
    if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() {
  for (Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->gameObject().template GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) {
  if (!includeInactive && !activeInHierarchy_ && !building_) return;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (Transform* c : transform_.children()) c->gameObject().CollectInChildren(out, includeInactive);
}

}  // namespace dw
