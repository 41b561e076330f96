#pragma once
// A crash sound on a car's trigger area: whenever a solid collider starts touching it, one
// clip of `sounds`, drawn at random, plays once where this object is. Other trigger areas
// (checkpoints, mission areas) are passed through in silence.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"

namespace dw {

class crashSounds : public Behaviour {
 public:
  std::vector<std::shared_ptr<AudioClip>> sounds;
  std::string name;         // the last collider heard, by object name
  int carIndexSaved = 0;    // the stored "carIndex" at start
  int carIndexPresent = 0;  // the car's own index at start

  // Index of the clip a contact plays, from the world's generator; -1 for an empty list.
  int PickClip();

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  static void Reflect(auto& t) { t.field("sounds", &crashSounds::sounds); }
};

}  // namespace dw
