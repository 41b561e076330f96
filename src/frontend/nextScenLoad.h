#pragma once
// Loads a scene a fixed time after its own scene started: the splash hands over to the main
// menu this way. While `nextLoad` is off the clock stays at zero.
#include <string>

#include "platform/core/Behaviour.h"

namespace dw {

class nextScenLoad : public Behaviour {
 public:
  float t = 0;          // s elapsed (frame time)
  float t_delay = 5;    // s before the load
  std::string nameLoadScenForTime = "SampleScene";
  bool nextLoad = true;

  void Start() override;
  void Update() override;

  static void Reflect(auto& r) {
    r.field("t_delay", &nextScenLoad::t_delay)
        .field("nameLoadScenForTime", &nextScenLoad::nameLoadScenForTime)
        .field("nextLoad", &nextScenLoad::nextLoad);
  }
};

}  // namespace dw
