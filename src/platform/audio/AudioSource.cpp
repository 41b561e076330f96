/*
 * Keeps a source's playing flag and clip position in step with the voice that the world's Audio
 * service runs for it, and registers sources and listeners with that service.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/Audio.h"
#include "platform/core/World.h"

namespace dw {

void AudioSource::Awake() { world().service<Audio>().Add(this); }

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  if (Audio* a = world().findService<Audio>()) {
    // The voice goes back while the source is still registered; with no Audio left in the world
    // both steps are skipped.
    a->ReleaseVoice(*this);
    a->Remove(this);
  }
}

void AudioSource::Play() {
  if (!clip) return;
  playing_ = true;
  time_ = 0;
  world().service<Audio>().StartVoice(*this, 0);
}

void AudioSource::Stop() {
  // Repeated stops, such as Stop followed by disabling, reach Audio once.
  if (!playing_) return;
  playing_ = false;
  time_ = 0;
  if (Audio* a = world().findService<Audio>()) a->StopVoice(*this);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  world().service<Audio>().PlayClipAtPoint(c, transform().position(), volume * volumeScale);
}

void AudioListener::OnEnable() { world().service<Audio>().Add(this); }
void AudioListener::OnDisable() {
  if (Audio* a = world().findService<Audio>()) a->Remove(this);
}

DW_COMPONENT(AudioSource)
DW_COMPONENT(AudioListener)

}  // namespace dw
