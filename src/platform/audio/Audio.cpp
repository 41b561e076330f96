/*
 * Turns the world's sources, listener and one-shots into OpenAL voices, or keeps only the sources'
 * clocks when no device opened. Clips become device buffers on first play; a source keeps one
 * voice for reuse, while a one-shot gets its own, which Render frees once it has stopped. Pause
 * holds and a zero time scale both lead to ApplyPause, which works from the list of held voices,
 * so sounds that had already ended stay silent. Render notices the game's pause first, then places
 * the listener, sweeps the one-shots and updates each playing source.
 */
#include "platform/audio/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

#include "platform/app/Window.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/DataFiles.h"

namespace dw {

namespace {

// The world is left-handed (z forward); OpenAL is right-handed: mirror z.
void ToAl(Vec3 v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

}  // namespace

// The Window must already be a service of the world here: its presence alone picks Device over
// None.
Audio::Audio(World& world) : Audio(world, world.findService<Window>() != nullptr) {}

Audio::Audio(World& world, Output output) : world_(world), alive_(std::make_shared<bool>(true)) {
  if (output != Output::None) Open(output == Output::Loopback);
  if (Window* w = world.findService<Window>()) {
    // The hook stays registered in the window after this object is gone, so it holds its own share
    // of the flag. The destructor sets the flag false, and the hook then returns before touching
    // `this`.
    std::shared_ptr<bool> alive = alive_;
    w->AddFocusHook([this, alive](bool focused) {
      if (!*alive) return;
      if (focused)
        Resume();
      else
        Pause();
    });
  }
}

void Audio::Open(bool loopback) {
  ALCdevice* dev = nullptr;
  std::vector<ALCint> attributes;
  if (!loopback) {
    dev = alcOpenDevice(nullptr);
  } else if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    // Loopback is an OpenAL Soft extension, so both entry points are looked up at run time, and
    // the device opens only when both exist.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render_ = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (open && render_) dev = open(nullptr);
    // A zero-ended list of key and value pairs. Stereo floats must match what RenderMix allocates
    // and reads.
    attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                  ALC_FREQUENCY, kLoopbackRate, 0};
  }
  if (!dev) {
    render_ = nullptr;
    Log::Info("no audio device: the game runs silent");
    return;
  }
  ALCcontext* ctx = alcCreateContext(dev, attributes.empty() ? nullptr : attributes.data());
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    if (ctx) alcDestroyContext(ctx);
    alcCloseDevice(dev);
    render_ = nullptr;
    Log::Info("the audio device refused a context: the game runs silent");
    return;
  }
  device_ = dev;
  context_ = ctx;
  // Falls off as 1/distance beyond a source's minimum distance and stops fading at its
  // maximum: the way game sounds are usually tuned.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
}

std::vector<float> Audio::RenderMix(int frames) {
  if (!render_ || !device_ || frames <= 0) return {};
  // Two floats per frame: 441 frames at 44100 Hz are 10 ms of sound in 882 floats.
  std::vector<float> mix(static_cast<size_t>(frames) * 2);
  reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_)(static_cast<ALCdevice*>(device_), mix.data(), frames);
  return mix;
}

Audio::~Audio() {
  *alive_ = false;
  // Voices go before buffers, because OpenAL refuses to delete a buffer that a source still uses.
  for (AudioSource* s : sources_) ReleaseVoice(*s);
  if (!device_) return;
  for (ALuint v : oneShotVoices_) alDeleteSources(1, &v);
  for (auto& w : buffered_)
    if (auto c = w.lock(); c && c->buffer_) {
      ALuint b = c->buffer_;
      alDeleteBuffers(1, &b);
      // A clip can outlive this object through other owners, so it must not keep the number of a
      // deleted buffer.
      c->buffer_ = 0;
    }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// Only successful loads are cached, so a missing file is tried again on the next call.
std::shared_ptr<AudioClip> Audio::LoadClip(const std::string& dataPath, std::string* error) {
  if (auto it = clips_.find(dataPath); it != clips_.end()) return it->second;
  auto clip = AudioClip::LoadWav(world_.service<DataFiles>().root() / dataPath, error);
  if (clip) {
    clip->name = dataPath;
    clips_[dataPath] = clip;
  }
  return clip;
}

// Uploads the samples the first time and returns the same buffer afterwards; 0 when silent.
unsigned Audio::BufferOf(AudioClip& clip) {
  if (!device_) return 0;
  if (!clip.buffer_) {
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
                 static_cast<ALsizei>(clip.samples().size() * sizeof(int16_t)), clip.frequency());
    clip.buffer_ = b;
    // Keep a handle so the buffer goes with the device.
    for (auto& w : buffered_)
      if (auto c = w.lock(); c.get() == &clip) return b;
    for (auto& [path, c] : clips_)
      if (c.get() == &clip) buffered_.push_back(c);
  }
  return clip.buffer_;
}

void Audio::Remove(AudioSource* s) { std::erase(sources_, s); }
void Audio::Remove(AudioListener* l) { std::erase(listeners_, l); }

void Audio::ApplySource(AudioSource& s) {
  if (!device_ || !s.voice_) return;
  ALuint v = s.voice_;
  // Recomputed every frame for a playing source, so changes to the master volume are heard at
  // once. Volume 0.8 under a master of 0.5 gives 0.4, and the listener's kMixGain halves that to
  // 0.2.
  alSourcef(v, AL_GAIN, s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f) * volume);
  alSourcef(v, AL_PITCH, std::clamp(s.pitch, 0.01f, 4.0f));
  alSourcei(v, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
  // Placement is all or nothing: a blend of 0.5 or more puts the source in the world, anything
  // less pins it to the listener at offset zero.
  const bool placed = s.spatialBlend >= 0.5f;
  alSourcei(v, AL_SOURCE_RELATIVE, placed ? AL_FALSE : AL_TRUE);
  ALfloat p[3] = {0, 0, 0};
  if (placed) ToAl(s.transform().position(), p);
  alSourcefv(v, AL_POSITION, p);
  alSourcef(v, AL_REFERENCE_DISTANCE, std::max(0.01f, s.minDistance));
  alSourcef(v, AL_MAX_DISTANCE, std::max(s.minDistance, s.maxDistance));
}

void Audio::StartVoice(AudioSource& s, float from) {
  if (!device_ || !s.clip) return;
  if (!s.voice_) {
    ALuint v = 0;
    alGenSources(1, &v);
    s.voice_ = v;
  }
  ALuint v = s.voice_;
  // OpenAL rejects a new buffer on a playing source, so a restart has to stop the voice first.
  alSourceStop(v);
  alSourcei(v, AL_BUFFER, static_cast<ALint>(BufferOf(*s.clip)));
  ApplySource(s);
  alSourcef(v, AL_SEC_OFFSET, from);
  // During a pause the voice is only listed as held; ApplyPause plays it when the hold ends.
  if (!HeldVoice(false))
    alSourcePlay(v);
  else
    pausedVoices_.push_back(v);
}

void Audio::StopVoice(AudioSource& s) {
  if (device_ && s.voice_) alSourceStop(s.voice_);
}

void Audio::ReleaseVoice(AudioSource& s) {
  if (device_ && s.voice_) {
    ALuint v = s.voice_;
    alSourceStop(v);
    alDeleteSources(1, &v);
    // OpenAL may hand the same number out again, so a deleted voice must not stay listed as held.
    std::erase(pausedVoices_, v);
  }
  s.voice_ = 0;
}

void Audio::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float vol) {
  PlayOneShot(clip, &position, vol, false);
}

void Audio::PlayUiClip(const std::shared_ptr<AudioClip>& clip, float vol) { PlayOneShot(clip, nullptr, vol, true); }

void Audio::PlayOneShot(const std::shared_ptr<AudioClip>& clip, const Vec3* position, float vol, bool ui) {
  if (!clip) return;
  // Counted before the device check, so silent runs count one-shots too.
  ++oneShots_;
  if (!device_) return;
  ALuint v = 0;
  alGenSources(1, &v);
  alSourcei(v, AL_BUFFER, static_cast<ALint>(BufferOf(*clip)));
  ALfloat p[3] = {0, 0, 0};
  if (position) ToAl(*position, p);
  alSourcei(v, AL_SOURCE_RELATIVE, position ? AL_FALSE : AL_TRUE);
  alSourcefv(v, AL_POSITION, p);
  // Set once at the start: unlike a source, a running one-shot does not follow later changes of
  // the master volume.
  alSourcef(v, AL_GAIN, std::clamp(vol, 0.0f, 1.0f) * volume);
  if (!HeldVoice(ui))
    alSourcePlay(v);
  else
    pausedVoices_.push_back(v);
  oneShotVoices_.push_back(v);
  if (ui) uiVoices_.push_back(v);
}

void Audio::Pause() {
  // Only the first hold and the last release touch the voices. Focus lost and then an ad count 1,
  // 2; the first Resume leaves 1 and the mix stays held.
  if (++pauseHolds_ == 1) ApplyPause();
}

void Audio::Resume() {
  // A Resume without a matching Pause is ignored, so the count never drops below zero.
  if (pauseHolds_ > 0 && --pauseHolds_ == 0) ApplyPause();
}

// Brings each voice in line with the current holds and can be called repeatedly. If focus returns
// while the game is paused, interface clicks play on and the world's voices stay held.
void Audio::ApplyPause() {
  if (!device_) return;
  auto apply = [&](ALuint v, bool ui) {
    const bool held = std::count(pausedVoices_.begin(), pausedVoices_.end(), v) > 0;
    if (HeldVoice(ui)) {
      ALint st = 0;
      alGetSourcei(v, AL_SOURCE_STATE, &st);
      if (st == AL_PLAYING && !held) {
        alSourcePause(v);
        pausedVoices_.push_back(v);
      }
    } else if (held) {
      alSourcePlay(v);
      std::erase(pausedVoices_, v);
    }
  };
  for (AudioSource* s : sources_)
    if (s->voice_) apply(s->voice_, false);
  for (ALuint v : oneShotVoices_) apply(v, std::count(uiVoices_.begin(), uiVoices_.end(), v) > 0);
}

void Audio::Render() {
  const float dt = world_.time().unscaledDeltaTime;
  if (const bool g = world_.time().effectiveTimeScale() == 0; g != gamePaused_) {
    gamePaused_ = g;
    ApplyPause();
  }
  if (device_) {
    AudioListener* ears = nullptr;
    // The first enabled listener in order of registration wins; with none, the listener stays
    // where it was last placed.
    for (AudioListener* l : listeners_)
      if (l->isActiveAndEnabled()) {
        ears = l;
        break;
      }
    if (ears) {
      ALfloat p[3], o[6];
      ToAl(ears->transform().position(), p);
      ToAl(ears->transform().forward(), o);
      ToAl(ears->transform().rotation() * Vec3::Up(), o + 3);
      alListenerfv(AL_POSITION, p);
      alListenerfv(AL_ORIENTATION, o);
    }
    alListenerf(AL_GAIN, kMixGain);
    // One-shots are freed once they are done.
    std::erase_if(oneShotVoices_, [&](ALuint v) {
      ALint st = 0;
      alGetSourcei(v, AL_SOURCE_STATE, &st);
      if (st != AL_STOPPED || std::count(pausedVoices_.begin(), pausedVoices_.end(), v)) return false;
      alDeleteSources(1, &v);
      // Left behind, a reused number would make a later world sound count as an interface one and
      // play through the game's pause.
      std::erase(uiVoices_, v);
      return true;
    });
  }
  for (AudioSource* s : sources_) {
    if (!s->playing_ || !s->clip) continue;
    if (device_ && s->voice_) {
      ApplySource(*s);
      ALint st = 0;
      alGetSourcei(s->voice_, AL_SOURCE_STATE, &st);
      ALfloat at = 0;
      // With a voice, the device's own position is the clock, and a stopped voice is what ends the
      // source.
      alGetSourcef(s->voice_, AL_SEC_OFFSET, &at);
      s->time_ = at;
      if (st == AL_STOPPED) s->playing_ = false, s->time_ = 0;
      continue;
    }
    // Silent: the clip's own clock, at the source's pitch.
    if (HeldVoice(false)) continue;
    const float len = s->clip->length();
    // Unscaled time, so slow motion does not stretch a sound. A 1.5 s clip at pitch 0.5 lasts 3 s;
    // a negative pitch stands still.
    s->time_ += dt * std::max(0.0f, s->pitch);
    if (s->time_ >= len) {
      // A looping 2 s clip that reaches 2.03 s continues from 0.03 s. A clip of zero length ends
      // even when looping, which keeps fmod from dividing by zero.
      if (s->loop && len > 0) {
        s->time_ = std::fmod(s->time_, len);
      } else {
        s->playing_ = false;
        s->time_ = 0;
      }
    }
  }
}

}  // namespace dw
