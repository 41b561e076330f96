#pragma once
// A sound in memory: 16-bit samples, one or two channels. WAV files load through SDL (any
// PCM or ADPCM layout SDL reads, converted on load); stereo clips play unpositioned.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Reflection.h"

namespace dw {

class AudioClip {
 public:
  AudioClip(std::vector<int16_t> samples, int channels, int frequency, std::string name = {});
  // Null with `error` set when the file cannot be read.
  static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& file, std::string* error = nullptr);

  std::string name;
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }  // Hz
  const std::vector<int16_t>& samples() const { return samples_; }
  long frames() const { return channels_ > 0 ? static_cast<long>(samples_.size()) / channels_ : 0; }
  float length() const { return frequency_ > 0 ? static_cast<float>(frames()) / frequency_ : 0; }  // s

 private:
  friend class Audio;
  std::vector<int16_t> samples_;
  int channels_;
  int frequency_;
  unsigned buffer_ = 0;  // the device's copy, made by Audio on first play
};

// "sounds/crash.wav": a path under data/, loaded once per world.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
  static void Read(const Json& j, std::shared_ptr<AudioClip>& v, LoadContext& ctx, const std::string& p);
};

}  // namespace dw
