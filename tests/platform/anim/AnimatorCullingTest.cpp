#include <gtest/gtest.h>

#include <string>

#include "TestWorld.h"
#include "platform/anim/Animator.h"
#include "platform/render/Camera.h"

namespace dw {
namespace {

// A figure whose leg swings from 30 to -30 degrees and back each second, with a unit cube on the
// leg (what the figure draws), in the given culling mode.
std::string Figure(const std::string& name, Vec3 at, const char* mode) {
  return R"({ "name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + "," + std::to_string(at.y) + "," +
         std::to_string(at.z) + R"(], "components": [
      { "type": "Animator", "defaultState": "walk", "cullingMode": ")" + mode + R"(", "states": [
          { "name": "walk", "duration": 1, "tracks": [
              { "path": "leg", "property": "rotation",
                "keys": [ { "time": 0, "value": [30, 0, 0] }, { "time": 0.5, "value": [-30, 0, 0] },
                          { "time": 1, "value": [30, 0, 0] } ] } ] } ] } ],
    "children": [ { "name": "leg", "components": [ { "type": "MeshFilter", "mesh": "cube" },
                                                  { "type": "MeshRenderer", "materials": [ { "shader": "standard" } ] } ] } ] })";
}

// Turns its object half round in LateUpdate once asked to, as a camera rig moves after the
// figures' updates.
struct TurnLate : Behaviour {
  bool turn = false;
  void LateUpdate() override {
    if (turn) transform().SetRotation(Quat::Euler({0, 180, 0}));
    turn = false;
  }
};

// The camera at the origin looking along +z (60 degrees high, far plane 1000 m, the default
// quality level's draw distance 500 m): a figure set to cull moves its leg exactly as a twin
// that always animates while the camera can draw it, and keeps its first pose while it cannot.
TEST(AnimatorCulling, AFigureMovesOnlyWhileACameraCanDrawItAndThenAsIfItHadAllAlong) {
  struct Case {
    const char* what;
    Vec3 at;
    bool cameraOn;
    bool moves;
  };
  const Case cases[] = {
      {"ahead, in view", {0, 0, 20}, true, true},
      {"behind the camera", {0, 0, -20}, true, false},
      {"beyond the draw distance", {0, 0, 600}, true, false},
      {"just above the view: its leg may show", {0, 12, 20}, true, true},
      {"well above the view", {0, 15, 20}, true, false},
      {"ahead of a camera switched off", {0, 0, 20}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestWorld t;
    t.Load(R"({ "objects": [ { "name": "eye", "components": [ { "type": "Camera", "farClipPlane": 1000 } ] }, )" +
           Figure("culled", c.at, "CullUpdateTransforms") + ", " + Figure("always", c.at, "AlwaysAnimate") + "] }");
    t.Find("eye").GetComponent<Camera>()->SetEnabled(c.cameraOn);
    Transform& culled = *t.Find("culled").transform().Find("leg");
    Transform& always = *t.Find("always").transform().Find("leg");
    t.Simulate(0.3f);  // 60 % of the way from 30 to -30 degrees
    ASSERT_NEAR(Mathf::DeltaAngle(0, always.localEulerAngles().x), -6, 0.01);
    EXPECT_NEAR(Mathf::DeltaAngle(0, culled.localEulerAngles().x), c.moves ? -6.0f : 30.0f, 0.01);
  }
}

TEST(AnimatorCulling, AFigureTheCameraTurnsToLateInTheFrameIsPosedInThatFrame) {
  test::TestWorld t;
  t.Load(R"({ "objects": [ { "name": "eye", "components": [ { "type": "Camera" } ] }, )" +
         Figure("culled", {0, 0, -20}, "CullUpdateTransforms") + ", " + Figure("always", {0, 0, -20}, "AlwaysAnimate") +
         "] }");
  auto& turner = t.Find("eye").AddComponent<TurnLate>();
  Transform& culled = *t.Find("culled").transform().Find("leg");
  Transform& always = *t.Find("always").transform().Find("leg");
  t.Simulate(0.3f);
  EXPECT_NEAR(Mathf::DeltaAngle(0, culled.localEulerAngles().x), 30, 0.01) << "behind the camera";
  turner.turn = true;
  t.Frame();
  EXPECT_NEAR(Mathf::DeltaAngle(0, culled.localEulerAngles().x), Mathf::DeltaAngle(0, always.localEulerAngles().x), 1e-3);
  EXPECT_NEAR(Mathf::DeltaAngle(0, always.localEulerAngles().x), -8.4, 0.01);
}

TEST(AnimatorCulling, AnUnknownCullingModeStopsTheLoad) {
  test::TestWorld t;
  try {
    t.Load(R"({ "objects": [ { "name": "a", "components": [ { "type": "Animator", "cullingMode": "Sometimes" } ] } ] })");
    FAIL() << "loaded";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("/cullingMode"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace dw
