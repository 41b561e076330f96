/*
 * Input is driven here through its Feed calls or a JSON script, and a frame is then run to see
 * what game code would be told. Events fed between frames show up only when the next Frame() runs,
 * so each test feeds first, steps once and then checks. The last test does the same for fixed
 * steps, which do not keep pace with frames.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/core/Behaviour.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/input/Input.h"

namespace dw {
namespace {

struct Fingers : test::TestWorld {
  Input& in = world.service<Input>();
  // Gives every phase the finger has in the current frame. Comparing the whole list also catches a
  // finger listed twice, and an empty list means the finger is gone.
  std::vector<TouchPhase> phases(int id) {
    std::vector<TouchPhase> out;
    for (const Touch& t : in.touches())
      if (t.fingerId == id) out.push_back(t.phase);
    return out;
  }
};

TEST(Input, TouchesGoThroughTheirPhasesFrameByFrame) {
  Fingers f;
  f.in.FeedTouchBegin(3, {10, 10});
  f.Frame();
  EXPECT_EQ(f.phases(3), std::vector<TouchPhase>{TouchPhase::Began});
  f.Frame();
  EXPECT_EQ(f.phases(3), std::vector<TouchPhase>{TouchPhase::Stationary});
  f.in.FeedTouchMove(3, {15, 12});
  f.Frame();
  // An ASSERT, because GetTouch(0) below needs a touch to be there. The move from (10, 10) to (15,
  // 12) gives the delta (5, 2).
  ASSERT_EQ(f.phases(3), std::vector<TouchPhase>{TouchPhase::Moved});
  EXPECT_EQ(f.in.GetTouch(0).deltaPosition, Vec2(5, 2));
  // The finger lifts one pixel away from its last place, yet the frame reports only Ended, with no
  // Moved beside it.
  f.in.FeedTouchEnd(3, {16, 12});
  f.Frame();
  EXPECT_EQ(f.phases(3), std::vector<TouchPhase>{TouchPhase::Ended});
  f.Frame();
  EXPECT_TRUE(f.phases(3).empty());
}

// Both events arrive before a single frame. The end is held over to the second frame, so code that
// looks once per frame misses neither.
TEST(Input, ATapWithinOneFrameIsStillSeenToBegin) {
  Fingers f;
  f.in.FeedTouchBegin(0, {1, 1});
  f.in.FeedTouchEnd(0, {1, 1});
  f.Frame();
  EXPECT_EQ(f.phases(0), std::vector<TouchPhase>{TouchPhase::Began});
  f.Frame();
  EXPECT_EQ(f.phases(0), std::vector<TouchPhase>{TouchPhase::Ended});
  f.Frame();
  EXPECT_TRUE(f.phases(0).empty());
}

TEST(Input, KeysAreDownForOneFrameAndAxesHold) {
  Fingers f;
  f.in.FeedKey("escape", true);
  f.in.FeedAxis("Vertical", 3.0f);
  f.Frame();
  EXPECT_TRUE(f.in.GetKeyDown("escape"));
  EXPECT_TRUE(f.in.GetKey("escape"));
  EXPECT_FLOAT_EQ(f.in.GetAxis("Vertical"), 1.0f) << "axes clamp to [-1, 1]";
  // Nothing is fed before this frame: the press is no longer new, but the key stays held and the
  // axis keeps its clamped value.
  f.Frame();
  EXPECT_FALSE(f.in.GetKeyDown("escape"));
  EXPECT_TRUE(f.in.GetKey("escape"));
  EXPECT_FLOAT_EQ(f.in.GetAxis("Vertical"), 1.0f);
  f.in.FeedKey("escape", false);
  f.Frame();
  EXPECT_TRUE(f.in.GetKeyUp("escape"));
  EXPECT_FALSE(f.in.GetKey("escape"));
}

TEST(Input, ScriptsFeedByFrameAndBadScriptsNameTheSpot) {
  Fingers f;
  f.in.LoadScript(DataFiles::ParseJson(R"({"frames": [
      {"frame": 2, "axes": {"Horizontal": -1}, "keysDown": ["m"],
       "touches": [{"id": 1, "phase": "began", "x": 5, "y": 6}]}]})", "script.json"), "script.json");
  // The script's entry is for frame 2, so the first frame after loading must show nothing.
  f.Frame();
  EXPECT_EQ(f.in.touchCount(), 0);
  f.Frame();
  EXPECT_EQ(f.in.touchCount(), 1);
  EXPECT_FLOAT_EQ(f.in.GetAxis("Horizontal"), -1);
  EXPECT_TRUE(f.in.GetKeyDown("m"));

  // Each pair is a script and the text its error must contain: the file's name, then the path to
  // the faulty spot with array indexes counted from 0.
  const char* bad[][2] = {
      {R"({"frames": [{"frame": 1, "touches": [{"phase": "tapped"}]}]})", "script.json: /frames/0/touches/0/phase"},
      {R"({"frames": [{"frame": "one"}]})", "script.json: /frames/0/frame: expected an integer"},
      {R"({"frames": [{"frame": 1, "jump": true}]})", "script.json: /frames/0/jump: unknown field"},
      {R"({"steps": []})", "script.json: /frames"},
  };
  for (auto& b : bad) {
    try {
      f.in.LoadScript(DataFiles::ParseJson(b[0], "script.json"), "script.json");
      // Reached only if the bad script was accepted without an exception.
      ADD_FAILURE() << b[0];
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(b[1]), std::string::npos) << e.what();
    }
  }
}

// Writes down every touch phase its FixedUpdate is given.
struct StepRecorder : Behaviour {
  // A step without touches still adds an empty entry, so a gap in the middle of a touch can be
  // seen.
  std::vector<std::vector<TouchPhase>> steps;  // one entry per fixed step
  void FixedUpdate() override {
    auto& step = steps.emplace_back();
    for (const Touch& t : world().service<Input>().stepTouches()) step.push_back(t.phase);
  }
};

// Frames and fixed steps never line up: at 30 fps every frame runs one or two steps, at 60 one
// frame in six runs none, at 144 most run none. Whatever frame a phase falls in, a FixedUpdate
// sees it exactly once, in order, and sees the finger held in every step between.
TEST(Input, EveryTouchPhaseReachesTheFixedStepOnceAtAnyFrameRate) {
  for (float fps : {30.0f, 60.0f, 144.0f}) {
    // Gives 6, 12 and 28 starting offsets for the three rates, each tried with four holding times:
    // 184 fresh worlds in all.
    const int period = static_cast<int>(fps) / 5;  // frames to cover every frame-step offset
    for (int offset = 0; offset < period; ++offset) {
      for (int held : {0, 1, 2, 5}) {  // frames between the touch's begin and its end
        Fingers f;
        auto& rec = f.world.CreateObject("recorder").AddComponent<StepRecorder>();
        const float dt = 1.0f / fps;
        // Idle frames shift the moment of the touch against the fixed-step clock.
        for (int i = 0; i < offset; ++i) f.Frame(dt);
        f.in.FeedTouchBegin(0, {10, 10});
        f.Frame(dt);
        // The move is fed once, before the held frames, so exactly one Moved is expected however
        // long the finger stays. With held at 0 there is none.
        if (held > 0) f.in.FeedTouchMove(0, {12, 10});
        for (int i = 0; i < held; ++i) f.Frame(dt);
        f.in.FeedTouchEnd(0, {12, 10});
        // At 144 fps eight frames last about 56 ms, which leaves time for fixed steps to run after
        // the touch has ended.
        for (int i = 0; i < 8; ++i) f.Frame(dt);
        // How many Stationary steps there are depends on the frame rate, so they are left out of
        // the comparison.
        std::vector<TouchPhase> moving;  // the phases without the held-still steps between
        bool down = false;
        for (const auto& step : rec.steps) {
          EXPECT_TRUE(!down || !step.empty()) << "a held finger is seen in every step";
          for (TouchPhase p : step) {
            if (p != TouchPhase::Stationary) moving.push_back(p);
            // Any phase but Ended leaves the finger down, and the next step may then not be empty.
            // After Ended, empty steps are fine again.
            down = p != TouchPhase::Ended;
          }
        }
        std::vector<TouchPhase> want{TouchPhase::Began};
        if (held > 0) want.push_back(TouchPhase::Moved);
        want.push_back(TouchPhase::Ended);
        EXPECT_EQ(moving, want) << fps << " fps, offset " << offset << ", held " << held << " frames";
      }
    }
  }
}

}  // namespace
}  // namespace dw
