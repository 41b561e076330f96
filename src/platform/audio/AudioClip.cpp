/*
 * Reads WAV files into 16-bit samples through SDL and resolves sound paths in scene data to clips.
 * The field codec goes through the world's Audio, whose cache calls LoadWav only for paths it does
 * not hold yet.
 */
#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>

#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/data/FieldCodecs.h"

namespace dw {

AudioClip::AudioClip(std::vector<int16_t> samples, int channels, int frequency, std::string n)
    : name(std::move(n)), samples_(std::move(samples)), channels_(channels), frequency_(frequency) {}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file, std::string* error) {
  SDL_AudioSpec format;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &format, &buf, &len)) {
    if (error) *error = std::string("cannot read WAV (") + SDL_GetError() + ")";
    return nullptr;
  }
  // Everything becomes 16-bit at the file's own rate; more than two channels fold to stereo.
  const Uint8 channels = format.channels > 2 ? 2 : format.channels;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, channels, format.freq) < 0) {
    SDL_FreeWAV(buf);
    if (error) *error = std::string("cannot convert WAV (") + SDL_GetError() + ")";
    return nullptr;
  }
  // SDL converts in place, so the buffer needs room for the largest intermediate step, len_mult
  // times the input. 1000 bytes of 8-bit mono end up as 2000 bytes, or 1000 samples.
  std::vector<Uint8> work(static_cast<size_t>(len) * (cvt.len_mult > 0 ? cvt.len_mult : 1));
  std::memcpy(work.data(), buf, len);
  SDL_FreeWAV(buf);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(len);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    if (error) *error = std::string("cannot convert WAV (") + SDL_GetError() + ")";
    return nullptr;
  }
  // len_cvt is filled in by the conversion only; data already in the right format keeps its
  // original length.
  const int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(len);
  std::vector<int16_t> samples(static_cast<size_t>(bytes) / 2);
  std::memcpy(samples.data(), work.data(), samples.size() * 2);
  // Named after the bare file here; Audio::LoadClip replaces that with the path under data/.
  return std::make_shared<AudioClip>(std::move(samples), channels, format.freq, file.filename().string());
}

void FieldCodec<std::shared_ptr<AudioClip>>::Read(const Json& j, std::shared_ptr<AudioClip>& v, LoadContext& ctx,
                                                  const std::string& p) {
  // Null and the empty string both mean no sound and are not errors. The type is tested first
  // because get_ref throws on a value that is not a string.
  if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) ctx.Fail(p, "expected a sound path under data/, got " + DescribeJson(j));
  std::string error;
  v = ctx.world.service<Audio>().LoadClip(j.get<std::string>(), &error);
  if (!v) ctx.Fail(p, "no sound \"" + j.get<std::string>() + "\" (" + error + ")");
}

}  // namespace dw
