// A car's sounds and skid marks on a real car template: crash clips by impact strength, the
// engine loop's pitch and clock following the rpm, the game's pause, the wreck's explosion,
// skid marks laid from a pool while the wheels slide.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/CarController.h"
#include "play/CarControl.h"
#include "play/GetMobileInput.h"
#include "vehicle/CarSounds.h"
#include "vehicle/SkidMarks.h"

namespace dw {
namespace {

// The first car template on a wide floor, driven by the test through its controller's inputs.
struct CarOnFloor : test::TestWorld {
  GameObject* car = nullptr;
  CarController* controller = nullptr;
  explicit CarOnFloor(const char* rotation = "[0, 0, 0]") {
    Load(std::string(R"({"objects": [
      {"name": "floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
      {"template": "carJeep1Prefab", "name": "car", "position": [0, 0.1, 0], "rotation": )") + rotation + "}]}");
    car = &Find("car");
    controller = car->GetComponent<CarController>();
    car->GetComponent<CarControl>()->SetEnabled(false);
    car->GetComponent<GetMobileInput>()->SetEnabled(false);
    Simulate(1.0f);  // settle on the springs
  }
  Audio& audio() { return world.service<Audio>(); }
};

TEST(CarSounds, ACrashClipByHowHardTheHitIs) {
  CarSounds s;
  s.crashLight = std::make_shared<AudioClip>(std::vector<int16_t>(1), 1, 1000, "light");
  s.crashMedium = std::make_shared<AudioClip>(std::vector<int16_t>(1), 1, 1000, "medium");
  s.crashHeavy = std::make_shared<AudioClip>(std::vector<int16_t>(1), 1, 1000, "heavy");
  struct Case {
    float speed;
    const char* clip;  // null: no sound
    float volume;
  } cases[] = {
      {1.9f, nullptr, 0}, {2.0f, "light", 0.6f}, {4.5f, "light", 0.8f}, {6.99f, "light", 1.0f},
      {7.0f, "medium", 0.6f}, {14.0f, "heavy", 1.0f}, {60.0f, "heavy", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    float volume = -1;
    const std::shared_ptr<AudioClip>* clip = s.CrashClip(c.speed, &volume);
    if (!c.clip) {
      EXPECT_EQ(clip, nullptr);
      continue;
    }
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ((*clip)->name, c.clip);
    EXPECT_NEAR(volume, c.volume, 0.01f);
  }
}

TEST(CarSounds, TheEngineLoopsPitchAndClockFollowTheRevsAndHoldInThePause) {
  CarOnFloor t;
  auto* engine = t.car->GetComponent<AudioSource>();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->clip && engine->loop);
  const float idlePitch = engine->pitch;
  const float idleRpm = t.controller->engineRPM;

  t.controller->gasInput = 1;
  t.Simulate(2.0f);
  EXPECT_GT(t.controller->engineRPM, idleRpm + 1000);
  EXPECT_GT(engine->pitch, idlePitch + 0.2f);
  // The loop's own clock runs at its pitch: over one frame it moves pitch × the frame time
  // (modulo the loop's length).
  const float len = engine->clip->length();
  const float before = engine->time(), pitch = engine->pitch;
  t.Frame(0.02f);
  EXPECT_NEAR(std::fmod(engine->time() - before + len, len), 0.02f * pitch, 0.02f * 0.05f);

  // The game's pause holds it; the interface's clicks still play.
  t.world.time().timeScale = 0;
  t.Frame(0.02f);
  const float held = engine->time();
  t.Frame(0.5f);
  EXPECT_TRUE(t.audio().gamePaused());
  EXPECT_FLOAT_EQ(engine->time(), held);
  const int shots = t.audio().oneShotsPlayed();
  t.audio().PlayUiClip(engine->clip);
  EXPECT_EQ(t.audio().oneShotsPlayed(), shots + 1);
  t.world.time().timeScale = 1;
  t.Frame(0.02f);
  EXPECT_FALSE(t.audio().gamePaused());
  EXPECT_NE(engine->time(), held);
}

TEST(CarSounds, HitsAndTheWreckSound) {
  CarOnFloor t;
  auto* sounds = t.car->GetComponent<CarSounds>();
  const int before = t.audio().oneShotsPlayed();
  Collision bump;
  bump.relativeVelocity = {0, 0, 1};
  sounds->OnCollisionEnter(bump);
  EXPECT_EQ(t.audio().oneShotsPlayed(), before);
  Collision crash;
  crash.relativeVelocity = {0, 0, 9};
  sounds->OnCollisionEnter(crash);
  EXPECT_EQ(t.audio().oneShotsPlayed(), before + 1);
  t.car->GetComponent<CarControl>()->isAlife = false;
  t.Frame();
  t.Frame();
  EXPECT_EQ(t.audio().oneShotsPlayed(), before + 2);  // once, not every frame
}

TEST(SkidMarks, ASlideLeavesSpacedStripsFromAPoolThatWearOff) {
  // The car faces +x and is thrown sideways along z: every wheel slides.
  CarOnFloor t("[0, 90, 0]");
  auto* marks = t.car->GetComponent<SkidMarks>();
  auto* squeal = t.car->GetComponent<CarSounds>()->squeal.get();
  ASSERT_NE(squeal, nullptr);
  EXPECT_EQ(marks->marksLaid(), 0);
  EXPECT_FALSE(squeal->isPlaying());

  t.controller->rigidbody()->SetVelocity({0, 0, 14});
  t.Simulate(0.3f);
  EXPECT_TRUE(squeal->isPlaying());
  EXPECT_GT(squeal->volume, 0.5f);
  t.Simulate(1.2f);
  EXPECT_GT(marks->marksLaid(), 8);
  EXPECT_LE(static_cast<int>(marks->pool().size()), marks->poolSize);
  int shown = 0;
  for (const Ref<GameObject>& m : marks->pool()) {
    ASSERT_TRUE(m);
    if (!m->activeSelf()) continue;
    ++shown;
    EXPECT_GE(m->transform().localScale().z, marks->spacing - 1e-3f);
    EXPECT_LT(m->transform().position().y, 0.2f);  // on the ground
  }
  EXPECT_GT(shown, 8);

  // Stopped: no more marks, the squeal falls silent, and the strips wear off after their life.
  t.controller->rigidbody()->SetVelocity({});
  t.controller->handbrakeInput = 1;
  t.Simulate(2.0f);
  const int laid = marks->marksLaid();
  EXPECT_FALSE(squeal->isPlaying());
  t.Simulate(13.0f);
  EXPECT_EQ(marks->marksLaid(), laid);
  for (const Ref<GameObject>& m : marks->pool()) EXPECT_FALSE(m->activeSelf());
}

TEST(SkidMarks, ALongSlideReusesTheOldestStripOnceThePoolIsFull) {
  CarOnFloor t("[0, 90, 0]");
  auto* marks = t.car->GetComponent<SkidMarks>();
  marks->poolSize = 6;
  for (int i = 0; i < 100; ++i) {
    t.controller->rigidbody()->SetVelocity({0, 0, 14});
    t.Frame();
  }
  EXPECT_GT(marks->marksLaid(), 6);
  EXPECT_EQ(static_cast<int>(marks->pool().size()), 6);
}

}  // namespace
}  // namespace dw
