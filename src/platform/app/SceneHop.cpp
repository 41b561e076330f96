/*
 * Steps a scene through its hooks and a timed wait, logging the game time at each stage, then
 * loads the named scene or quits the world.
 */
#include "platform/app/SceneHop.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

DW_COMPONENT(SceneHop)

namespace {
// Right-aligned to eight columns so the log lines up: 3.5 s prints as four spaces, "3.50" and two
// more spaces.
std::string Stamp(const World& w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%8.2f  ", w.time().time);
  return buf;
}
}  // namespace

void SceneHop::Awake() { Log::Info(Stamp(world()) + gameObject().name + ": awake"); }

void SceneHop::Start() {
  if (!message.empty()) Log::Info(Stamp(world()) + gameObject().name + ": " + message);
  StartCoroutine(MoveOn());
}

Coroutine SceneHop::MoveOn() {
  co_await WaitForSeconds(delay);
  if (nextScene.empty()) {
    Log::Info(Stamp(world()) + gameObject().name + ": done, quitting");
    world().Quit();
    co_return;
  }
  Log::Info(Stamp(world()) + gameObject().name + ": loading \"" + nextScene + "\"");
  world().service<SceneManager>().LoadScene(nextScene);
}

}  // namespace dw
