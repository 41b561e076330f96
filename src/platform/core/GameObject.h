#pragma once
// A named node of the scene: a transform, a tag, a layer, an active flag and its components.
// Objects are owned by their World; code holds them by Ref.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace dw {

class Behaviour;
class World;

class GameObject : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";

  World& world() const { return *world_; }
  int layer() const { return layer_; }
  void SetLayer(int layer);
  // A number no other object of its world has had: names made from it stay apart.
  int instanceID() const { return instanceID_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and every parent active (and fully built).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }
  // True once Destroy was called on this object or a parent, before the frame end removes it.
  bool destroying() const { return destroying_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  // Adds a component made elsewhere (the scene loader builds them by type name).
  Behaviour& AddComponent(std::unique_ptr<Behaviour> c) { return Attach(std::move(c)); }

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // Depth first, this object first; inactive objects are skipped unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false);
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false);
  template <class T>
  T* GetComponentInParent();
  const std::vector<std::unique_ptr<Behaviour>>& components() const { return components_; }

 private:
  friend class World;
  friend class Transform;
  friend class Behaviour;

  Behaviour& Attach(std::unique_ptr<Behaviour> c);
  void OnParentChanged();
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive);

  World* world_;
  int layer_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Behaviour>> components_;
  bool activeSelf_ = true;
  int instanceID_ = 0;
  bool activeInHierarchy_ = false;
  bool building_ = false;  // created by a loader that has not finished the hierarchy yet
  bool destroying_ = false;
  bool keepOnLoad_ = false;
  size_t index_ = 0;  // place in the world's object list
};

}  // namespace dw

// The component templates need Behaviour complete; they are defined at its end.
#include "platform/core/Behaviour.h"
