#pragma once
// Handles that never dangle. Every engine object (game object, transform, component) owns an
// anchor; a Ref shares it and reads as null once the object has been destroyed, so a component
// may keep a Ref to another object across frames without knowing when that object goes away.
#include <cstddef>
#include <memory>
#include <type_traits>

namespace dw {

struct Anchor {
  bool alive = true;
};

class Object {
 public:
  Object() : anchor_(std::make_shared<Anchor>()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { anchor_->alive = false; }

  // False from the end of the frame in which the object was destroyed.
  bool alive() const { return anchor_->alive; }
  const std::shared_ptr<Anchor>& anchor() const { return anchor_; }

 protected:
  void Kill() { anchor_->alive = false; }

 private:
  std::shared_ptr<Anchor> anchor_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) anchor_ = static_cast<const Object*>(p)->anchor();
  }
  Ref(T& p) : Ref(&p) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return anchor_ && anchor_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() {
    anchor_.reset();
    ptr_ = nullptr;
  }

 private:
  std::shared_ptr<const Anchor> anchor_;
  T* ptr_ = nullptr;
};

}  // namespace dw
