#pragma once
// Gives a scene's buttons their click: while switched on, its clip is what every pressed
// button of the world plays (Audio::Click).
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"

namespace dw {

class InterfaceSounds : public Behaviour {
 public:
  std::shared_ptr<AudioClip> click;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(auto& t) { t.field("click", &InterfaceSounds::click); }
};

}  // namespace dw
