#pragma once
// A developer's scene step: says what it is doing at each hook, waits on a coroutine, then
// loads the next scene by name (or quits when none is named). The boot scene uses it to show
// the whole path from load to hooks to timed routine to the next scene in a headless run.
#include <string>

#include "platform/core/Behaviour.h"

namespace dw {

class SceneHop : public Behaviour {
 public:
  std::string message;    // printed on Start
  float delay = 1.0f;     // s of game time before moving on
  std::string nextScene;  // empty: quit instead

  void Awake() override;
  void Start() override;

  static void Reflect(auto& t) {
    t.field("message", &SceneHop::message).field("delay", &SceneHop::delay).field("nextScene", &SceneHop::nextScene);
  }

 private:
  Coroutine MoveOn();
};

}  // namespace dw
