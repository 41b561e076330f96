#pragma once
// The sound of a world: sources, the listener and one-shot sounds, over OpenAL.
//
// Windowed runs open the default audio device; headless runs, and machines without a device,
// are silent: every call is accepted, nothing is heard, and sources still play for as long
// as their clips last (at their pitch), so game code that waits for a sound to end behaves
// the same. The window host pauses the mix while the window is out of focus (SetPaused).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/WorldSystem.h"

namespace dw {

class AudioClip;
class AudioListener;
class AudioSource;
class World;

class Audio : public WorldSystem {
 public:
  explicit Audio(World& world);
  // Opens a device only when asked to, whatever the world has (tests use it).
  Audio(World& world, bool openDevice);
  ~Audio() override;
  // After the cameras and transforms of the frame are final.
  int order() const override { return 200; }
  void Render() override;

  bool silent() const { return device_ == nullptr; }

  // Pauses every playing sound and the playback clocks; false resumes them where they were.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  float volume = 1;  // master gain

  // Plays a clip once at a world position, with no source to manage.
  void PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume = 1);
  int oneShotsPlayed() const { return oneShots_; }

  // A clip by its path under data/, loaded once. Null with `error` set when unreadable.
  std::shared_ptr<AudioClip> LoadClip(const std::string& dataPath, std::string* error = nullptr);

  // ---- for sources and listeners --------------------------------------------------------------
  void Add(AudioSource* s) { sources_.push_back(s); }
  void Remove(AudioSource* s);
  void Add(AudioListener* l) { listeners_.push_back(l); }
  void Remove(AudioListener* l);
  // Device calls of one source; all no-ops when silent.
  void StartVoice(AudioSource& s, float fromSeconds);
  void StopVoice(AudioSource& s);
  void ReleaseVoice(AudioSource& s);

 private:
  void Open();
  unsigned BufferOf(AudioClip& clip);
  void ApplySource(AudioSource& s);

  World& world_;
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  bool paused_ = false;
  int oneShots_ = 0;
  std::shared_ptr<bool> alive_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  std::vector<unsigned> oneShotVoices_;
  std::vector<unsigned> pausedVoices_;
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::vector<std::weak_ptr<AudioClip>> buffered_;
};

}  // namespace dw
