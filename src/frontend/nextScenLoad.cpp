#include "frontend/nextScenLoad.h"

#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

DW_COMPONENT(nextScenLoad)

void nextScenLoad::Start() { t = 0; }

void nextScenLoad::Update() {
  if (!nextLoad) {
    t = 0;
    return;
  }
  if (t > t_delay) {
    // Held at the delay, so the request repeats every second frame until the scene changes
    // (a load that failed to start is simply asked for again).
    world().service<SceneManager>().LoadScene(nameLoadScenForTime);
    t = t_delay;
  } else {
    t += time().deltaTime;
  }
}

}  // namespace dw
