#pragma once
// A sound on an object: plays its clip from the object's position, once or looping, at a
// volume and pitch that may change while it plays (engine sounds follow the revs that way).
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"
#include "platform/audio/AudioClip.h"

namespace dw {

class AudioSource : public Behaviour {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float volume = 1;       // 0..1
  float pitch = 1;        // playback speed; 0.5 an octave down
  bool playOnAwake = true;  // starts whenever it is switched on
  bool mute = false;
  float spatialBlend = 0;   // 0 = heard the same everywhere, 1 = placed at the object (mono clips)
  float minDistance = 1;    // m: full volume inside
  float maxDistance = 500;  // m: no further fading beyond

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  float time() const { return time_; }  // s into the clip
  // Plays another clip once over whatever this source plays, from its position.
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Reflect(auto& t) {
    t.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("spatialBlend", &AudioSource::spatialBlend)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop);
  }

 private:
  friend class Audio;
  bool playing_ = false;
  float time_ = 0;
  unsigned voice_ = 0;  // the device's source
};

// Where the world is heard from: the first one switched on takes the ears.
class AudioListener : public Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace dw
