// What a derby sounds like, heard through OpenAL Soft's loopback output: the mix is rendered
// frame by frame for exactly the game time stepped, so the samples do not depend on the clock.
#include <gtest/gtest.h>

#include <cmath>

#include "TestWorld.h"
#include "platform/audio/Audio.h"
#include "vehicle/CarSounds.h"

namespace dw {
namespace {

struct Derby : test::TestWorld {
  Audio& audio = world.emplaceService<Audio>(world, Audio::Output::Loopback);
  std::vector<float> mix;
  Derby() {
    // Five idling cars round the listener, the nearest 4 m away.
    std::string objects = R"({"name": "floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
      {"name": "ear", "position": [0, 1.5, 0], "components": [{"type": "AudioListener"}]})";
    for (int i = 0; i < 5; ++i)
      objects += R"(, {"template": "carJeep1Prefab", "name": "car)" + std::to_string(i) + R"(", "position": [)" +
                 std::to_string(4 + 6 * i) + R"(, 0.1, 0]})";
    Load(R"({"objects": [)" + objects + "]}");
  }
  // Steps the game and hears each step.
  void Listen(float seconds, float dt = 0.02f) {
    for (float t = 0; t < seconds; t += dt) {
      Frame(dt);
      const std::vector<float> part = audio.RenderMix(static_cast<int>(std::lround(dt * Audio::kLoopbackRate)));
      mix.insert(mix.end(), part.begin(), part.end());
    }
  }
  static float Db(float x) { return x > 0 ? 20 * std::log10(x) : -240.0f; }
  // The quietest 50 ms stretch from `from` seconds on, in dBFS.
  float QuietestWindow(float from) const {
    const size_t w = Audio::kLoopbackRate / 20 * 2, start = static_cast<size_t>(from * Audio::kLoopbackRate) * 2;
    float quietest = 1e9f;
    for (size_t i = start; i + w <= mix.size(); i += w) {
      double sum = 0;
      for (size_t j = i; j < i + w; ++j) sum += mix[j] * mix[j];
      quietest = std::fmin(quietest, Db(static_cast<float>(std::sqrt(sum / w))));
    }
    return quietest;
  }
  float Peak() const {
    float peak = 0;
    for (float x : mix) peak = std::fmax(peak, std::fabs(x));
    return peak;
  }
};

}  // namespace

TEST(GameMix, EnginesRunOnWithoutAGapAndTheHardestCrashAtTheEarDoesNotClip) {
  Derby d;
  if (d.audio.silent()) GTEST_SKIP() << "no OpenAL loopback output here";
  d.Listen(1.5f);
  EXPECT_GT(d.QuietestWindow(0.5f), -45) << "the engines are heard all the time";

  // The loudest the game gets: a heavy crash at the listener over the engines.
  const auto* sounds = d.Find("car0").GetComponent<CarSounds>();
  ASSERT_NE(sounds, nullptr);
  d.audio.PlayClipAtPoint(sounds->crashHeavy, {0, 1.5f, 0}, 1);
  d.audio.PlayClipAtPoint(sounds->crashMedium, {0, 1.5f, 0}, 1);
  d.Listen(1.0f);
  size_t broken = 0;
  for (float x : d.mix) broken += !std::isfinite(x) || (x != 0 && std::fabs(x) < 1.17549435e-38f);
  EXPECT_EQ(broken, 0u) << "no NaN, infinities or denormals";
  EXPECT_LT(d.Peak(), 0.999f) << "nothing clips";
  EXPECT_GT(d.Peak(), 0.2f) << "the crash is heard over the engines";
}

}  // namespace dw
