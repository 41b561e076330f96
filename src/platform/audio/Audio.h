#pragma once
// The sound of a world: sources, the listener and one-shot sounds, over OpenAL.
//
// Windowed runs open the default audio device; headless runs, and machines without a device,
// are silent: every call is accepted, nothing is heard, and sources still play for as long
// as their clips last (at their pitch), so game code that waits for a sound to end behaves
// the same. The whole mix holds while anyone holds a pause (Pause): the window while it is out
// of focus, a full-screen ad while it shows. The world's sounds also hold while the game is
// paused (time scale 0), all but the interface's own (PlayUiClip), so the pause menu's
// buttons still click.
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
  // Where the mix goes. Loopback: nowhere until RenderMix asks for the next samples, so a test
  // hears exactly the frames it stepped, whatever the clock.
  enum class Output { None, Device, Loopback };
  // Opens a device only when asked to, whatever the world has (tests use it).
  Audio(World& world, bool openDevice) : Audio(world, openDevice ? Output::Device : Output::None) {}
  Audio(World& world, Output output);
  ~Audio() override;
  // After the cameras and transforms of the frame are final.
  int order() const override { return 200; }
  void Render() override;

  bool silent() const { return device_ == nullptr; }
  // Loopback output only: the next `frames` stereo frames of the mix at kLoopbackRate, as
  // interleaved floats (left, right); empty otherwise.
  static constexpr int kLoopbackRate = 44100;
  std::vector<float> RenderMix(int frames);

  // Pause holds every playing sound and the playback clocks; each Pause is given back by one
  // Resume, and the last Resume lets them play on where they were. A count, because the
  // window's focus and an ad can each hold the mix, and neither may end the other's pause.
  void Pause();
  void Resume();
  bool paused() const { return pauseHolds_ > 0; }
  // The game's pause: true while the time scale is 0 (read each frame).
  bool gamePaused() const { return gamePaused_; }
  float volume = 1;  // master gain
  // The whole mix at half level (6 dB of headroom): two clips mastered near full scale heard at
  // once beside the listener (both cars of a hard crash play one) stay under it, where at full
  // level they clipped.
  static constexpr float kMixGain = 0.5f;

  // Plays a clip once at a world position, with no source to manage.
  void PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume = 1);
  // Plays a clip once, unplaced, through the game's pause: clicks of buttons and menus.
  void PlayUiClip(const std::shared_ptr<AudioClip>& clip, float volume = 1);
  // The click every pressed button makes (GUI buttons, screen buttons, panel buttons); none
  // until a scene's InterfaceSounds gives one.
  std::shared_ptr<AudioClip> clickClip;
  void Click() { PlayUiClip(clickClip, 0.8f); }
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
  void Open(bool loopback);
  unsigned BufferOf(AudioClip& clip);
  void ApplySource(AudioSource& s);
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, const Vec3* position, float volume, bool ui);
  // Pauses or resumes every voice as the focus and the game's pause now ask.
  void ApplyPause();
  bool HeldVoice(bool ui) const { return paused() || (gamePaused_ && !ui); }

  World& world_;
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  void* render_ = nullptr;   // alcRenderSamplesSOFT, with a loopback output
  int pauseHolds_ = 0;
  bool gamePaused_ = false;
  int oneShots_ = 0;
  std::shared_ptr<bool> alive_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  std::vector<unsigned> oneShotVoices_;
  std::vector<unsigned> uiVoices_;  // one-shots of the interface, part of oneShotVoices_
  std::vector<unsigned> pausedVoices_;
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::vector<std::weak_ptr<AudioClip>> buffered_;
};

}  // namespace dw
