#pragma once
// Timed routines as C++20 coroutines:
//
//   Coroutine Blink() {
//     for (;;) { lamp.SetActive(!lamp.activeSelf()); co_await WaitForSeconds(0.5f); }
//   }
//   ... StartCoroutine(Blink());
//
// A coroutine is owned by the component that started it and is resumed by its world once
// per frame, after Update, when what it waits for is over. Waits are on scaled time, so they
// stand still while the time scale is 0.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace dw {

class World;

class Coroutine {
 public:
  struct promise_type {
    World* world = nullptr;
    double wakeTime = 0;              // scaled time at which the wait ends
    long wakeFrame = 0;               // first frame the routine may run again
    std::function<bool()> until;      // optional condition that ends the wait
    Coroutine get_return_object() { return Coroutine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Coroutine() = default;
  explicit Coroutine(Handle h) : h_(h) {}
  Coroutine(Coroutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

// Waits the given scaled seconds.
struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const;
  void await_resume() const noexcept {}
};

// Waits until the next frame's coroutine pass.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const;
  void await_resume() const noexcept {}
};

// Waits until the condition holds (checked once a frame).
struct WaitUntil {
  std::function<bool()> condition;
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const { return condition(); }
  void await_suspend(Coroutine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace dw
