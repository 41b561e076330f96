#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/anim/Animator.h"

namespace dw {
namespace {

constexpr const char* kPedestrian = R"({ "objects": [
  { "name": "pedestrian", "components": [
      { "type": "Animator", "defaultState": "idle1", "states": [
          { "name": "idle1", "duration": 2 },
          { "name": "walk", "duration": 1, "tracks": [
              { "path": "legL", "property": "rotation",
                "keys": [ { "time": 0, "value": [30, 0, 0] }, { "time": 0.5, "value": [-30, 0, 0] },
                          { "time": 1, "value": [30, 0, 0] } ] } ] },
          { "name": "fall", "duration": 0.5, "loop": false, "tracks": [
              { "property": "position", "keys": [ { "time": 0, "value": [0, 0, 0] },
                                                  { "time": 0.5, "value": [0, -1, 0] } ] } ] } ] } ],
    "children": [ { "name": "legL" } ] }
] })";

TEST(Animator, PlaysNamedStatesFromData) {
  test::TestWorld t;
  t.Load(kPedestrian);
  auto& anim = *t.Find("pedestrian").GetComponent<Animator>();
  Transform& leg = *t.Find("pedestrian").transform().Find("legL");
  t.Frame();
  EXPECT_TRUE(anim.IsInState("idle1"));  // the default state starts by itself

  anim.Play("walk");
  EXPECT_NEAR(leg.localEulerAngles().x, 30, 1e-3);
  t.Simulate(0.3f);  // 60 % of the way from 30 to -30 degrees
  EXPECT_NEAR(Mathf::DeltaAngle(0, leg.localEulerAngles().x), -6, 0.01);
  t.Simulate(1.0f);  // one more round of the loop: the same pose
  EXPECT_NEAR(Mathf::DeltaAngle(0, leg.localEulerAngles().x), -6, 0.01);

  anim.Play("no such state");
  EXPECT_TRUE(anim.IsInState("walk"));

  anim.Play("fall");  // not looping: holds its last pose
  t.Simulate(2.0f);
  EXPECT_NEAR(anim.transform().localPosition().y, -1, 1e-4);
  EXPECT_FLOAT_EQ(anim.normalizedTime(), 1);
}

TEST(Animator, EachStateMovesItsOwnTracksTargets) {
  // Two states of one track each, on different children: a state played after the other must
  // move its own child, not the one the first state moved.
  test::TestWorld t;
  t.Load(R"({ "objects": [ { "name": "a", "components": [ { "type": "Animator", "states": [
      { "name": "left", "tracks": [ { "path": "l", "property": "position", "keys": [ { "time": 0, "value": [1, 0, 0] } ] } ] },
      { "name": "right", "tracks": [ { "path": "r", "property": "position", "keys": [ { "time": 0, "value": [2, 0, 0] } ] } ] } ] } ],
    "children": [ { "name": "l" }, { "name": "r" } ] } ] })");
  auto& anim = *t.Find("a").GetComponent<Animator>();
  anim.Play("left");
  t.Frame();
  anim.Play("right");
  t.Frame();
  EXPECT_FLOAT_EQ(t.Find("l").transform().localPosition().x, 1);
  EXPECT_FLOAT_EQ(t.Find("r").transform().localPosition().x, 2);
}

TEST(Animator, AnUnknownTrackPropertyStopsTheLoad) {
  test::TestWorld t;
  try {
    t.Load(R"({ "objects": [ { "name": "a", "components": [ { "type": "Animator", "states": [
        { "name": "s", "tracks": [ { "property": "colour", "keys": [] } ] } ] } ] } ] })");
    FAIL() << "loaded";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("/states/0/tracks/0/property"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace dw
