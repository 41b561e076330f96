// Audio headless: silent, yet sources play for as long as their clips last.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/UIPanel.h"

namespace dw {
namespace {

// A clip of `seconds` of silence at 1 kHz.
std::shared_ptr<AudioClip> Clip(float seconds) {
  return std::make_shared<AudioClip>(std::vector<int16_t>(static_cast<size_t>(seconds * 1000)), 1, 1000, "test");
}

// t is declared first because audio and source are built from its world, and members are
// initialised in order of declaration. Each test gets a fresh fixture, whose source has a 0.5 s
// clip.
struct AudioFixture : ::testing::Test {
  test::TestWorld t;
  Audio& audio = t.world.service<Audio>();
  AudioSource& source = [&]() -> AudioSource& {
    auto& s = t.world.CreateObject("engine").AddComponent<AudioSource>();
    s.clip = Clip(0.5f);
    return s;
  }();
};

TEST_F(AudioFixture, HeadlessIsSilentAndAcceptsEverything) {
  EXPECT_TRUE(audio.silent());
  audio.PlayClipAtPoint(Clip(0.1f), {1, 2, 3}, 0.5f);
  // A null clip is accepted but not counted, so the count is 1 after both calls.
  audio.PlayClipAtPoint(nullptr, {}, 1);
  EXPECT_EQ(audio.oneShotsPlayed(), 1);
  source.PlayOneShot(Clip(0.1f));
  EXPECT_EQ(audio.oneShotsPlayed(), 2);
  audio.Pause();
  audio.Resume();
}

TEST_F(AudioFixture, SourcesPlayForTheirClipsLengthAtTheirPitch) {
  struct Case {
    const char* what;
    float pitch;
    bool loop;
    float stillPlayingAt, stoppedBy;  // s
  } cases[] = {
      {"normal speed", 1, false, 0.46f, 0.54f},
      {"double speed ends in half the time", 2, false, 0.22f, 0.28f},
      {"looping never ends", 1, true, 3.0f, -1},
  };
  // The clip lasts 0.5 s and ends after 0.5 / pitch: 0.5 s at pitch 1 and 0.25 s at pitch 2, each
  // inside its row's window. The looping row runs 3 s, six rounds, and its negative stoppedBy
  // skips the end check.
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    source.pitch = c.pitch;
    source.loop = c.loop;
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    t.Simulate(c.stillPlayingAt);
    EXPECT_TRUE(source.isPlaying());
    if (c.stoppedBy > 0) {
      // The clock already stands at stillPlayingAt, so only the rest is added: 0.54 - 0.46 = 0.08
      // s.
      t.Simulate(c.stoppedBy - c.stillPlayingAt);
      EXPECT_FALSE(source.isPlaying());
    }
    // The same source serves the next row, and a looping one would otherwise play on.
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
  }
}

TEST_F(AudioFixture, PauseHoldsTheClockAndSwitchingOffStops) {
  source.Play();
  t.Simulate(0.3f);
  audio.Pause();
  // Without the pause, 2 s would run well past the end of the 0.5 s clip.
  t.Simulate(2.0f);
  EXPECT_TRUE(source.isPlaying());
  EXPECT_NEAR(source.time(), 0.3f, 0.03f);
  // Two holders (the window's focus, an ad): the mix stays paused until both have let go, and
  // a Resume nobody asked for does not count against a later Pause.
  audio.Pause();
  audio.Resume();
  t.Simulate(1.0f);
  EXPECT_NEAR(source.time(), 0.3f, 0.03f);
  audio.Resume();
  audio.Resume();
  EXPECT_FALSE(audio.paused());
  // Had the spare Resume taken the count to -1, this Pause would only bring it back to 0 and the
  // mix would run on.
  audio.Pause();
  EXPECT_TRUE(audio.paused());
  audio.Resume();
  // 0.3 s played before the pause and 0.3 s now make 0.6 s, past the clip's end.
  t.Simulate(0.3f);
  EXPECT_FALSE(source.isPlaying());

  source.Play();
  source.gameObject().SetActive(false);
  EXPECT_FALSE(source.isPlaying());
  // playOnAwake starts it again whenever it comes back on.
  source.gameObject().SetActive(true);
  EXPECT_TRUE(source.isPlaying());
}

TEST_F(AudioFixture, ClipsLoadFromSceneDataAndBadPathsStopTheLoad) {
  t.Load(R"({ "objects": [ { "name": "beep", "components": [
      { "type": "AudioSource", "clip": "sounds/ui_beep.wav", "playOnAwake": false, "pitch": 1.5 } ] } ] })");
  auto* s = t.Find("beep").GetComponent<AudioSource>();
  ASSERT_TRUE(s->clip);
  EXPECT_EQ(s->clip->channels(), 1);
  EXPECT_EQ(s->clip->frequency(), 22050);
  EXPECT_NEAR(s->clip->length(), 0.15f, 1e-3);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->clip, audio.LoadClip("sounds/ui_beep.wav"));  // loaded once

  try {
    t.Load(R"({ "objects": [ { "name": "x", "components": [ { "type": "AudioSource", "clip": "sounds/none.wav" } ] } ] })");
    FAIL() << "a missing sound loaded";
  } catch (const DataError& e) {
    // The message must give the place in the scene data: the first object, its first component,
    // the clip key.
    EXPECT_NE(std::string(e.what()).find("/objects/0/components/0/clip"), std::string::npos) << e.what();
  }
}

TEST_F(AudioFixture, ButtonsClickWithTheScenesClickAndTheGamesPauseHoldsOnlyTheWorld) {
  t.Load(R"({ "objects": [ { "name": "ui", "components": [
      { "type": "InterfaceSounds", "click": "sounds/ui_click.wav" } ] },
    { "name": "button", "components": [ { "type": "UIButton" } ] },
    { "name": "engine", "components": [ { "type": "AudioSource", "clip": "sounds/engine_loop.wav", "loop": true } ] } ] })");
  auto* button = t.Find("button").GetComponent<UIButton>();
  auto& source = *t.Find("engine").GetComponent<AudioSource>();  // the scene load took the fixture's
  ASSERT_TRUE(audio.clickClip);
  t.Frame(0.1f);
  ASSERT_TRUE(source.isPlaying());
  t.world.time().timeScale = 0;  // the pause menu is up
  t.Frame(0.1f);
  EXPECT_TRUE(audio.gamePaused());
  // Read after a frame has run with timeScale 0, so the comparison after the next frame can expect
  // no movement at all.
  const float held = source.time();
  const int before = audio.oneShotsPlayed();
  button->Press();
  EXPECT_EQ(audio.oneShotsPlayed(), before + 1);
  t.Frame(0.1f);
  EXPECT_FLOAT_EQ(source.time(), held);

  // The scene's click goes with it.
  t.Find("ui").SetActive(false);
  EXPECT_FALSE(audio.clickClip);
  // With no click clip the press plays nothing, so the count stays where the first press left it.
  button->Press();
  EXPECT_EQ(audio.oneShotsPlayed(), before + 1);
}

}  // namespace
}  // namespace dw
