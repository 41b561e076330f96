// A body of several solid colliders meets another body as one pair: one collision event per
// step with all the contacts, on the game's real car templates (two boxes each).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "PhysicsTestWorld.h"

namespace dw {
namespace {

// Per step, the collision callbacks a car's root hears from each other object, and the
// colliders their contacts name.
class ImpactLog : public Behaviour {
 public:
  struct Callback {
    int step;
    std::string phase, other;
    std::set<const Collider*> own, others;
  };
  std::vector<Callback> calls;
  int step = 0;

  void FixedUpdate() override { ++step; }
  void OnCollisionEnter(const Collision& c) override { Note("Enter", c); }
  void OnCollisionStay(const Collision& c) override { Note("Stay", c); }
  void Note(const char* phase, const Collision& c) {
    Callback cb{step, phase, c.transform().gameObject().name, {}, {}};
    for (const ContactPoint& p : c.contacts) {
      cb.own.insert(p.thisCollider);
      cb.others.insert(p.otherCollider);
    }
    calls.push_back(cb);
  }
};

TEST(Physics, TwoCarsOfTwoBoxesEachMeetAsOnePairPerStep) {
  test::PhysicsWorld t;
  auto& scenes = t.world.service<SceneManager>();
  // Side by side and 1.6 m apart: the 1.85 m wide lower boxes and the 1.665 m wide cabins
  // both overlap, so every box of one car touches the other car in the first step.
  GameObject* a = scenes.Instantiate("carJeep1Prefab", {0, 1, 0}, Quat::Identity());
  GameObject* b = scenes.Instantiate("carJeep2Prefab", {1.6f, 1, 0}, Quat::Identity());
  ASSERT_TRUE(a && b);
  a->name = "A";
  b->name = "B";
  auto& log = a->AddComponent<ImpactLog>();
  b->GetComponent<Rigidbody>()->SetVelocity({-6, 0, 0});
  t.Steps(10);

  std::map<std::pair<int, std::string>, int> perStep;
  bool bothBoxesEachSide = false;
  for (const auto& c : log.calls) {
    ++perStep[{c.step, c.other}];
    if (c.other == "B" && c.own.size() == 2 && c.others.size() == 2) bothBoxesEachSide = true;
  }
  ASSERT_FALSE(log.calls.empty());
  EXPECT_EQ(log.calls.front().phase, "Enter");
  EXPECT_EQ(log.calls.front().other, "B");
  for (const auto& [key, n] : perStep) EXPECT_EQ(n, 1) << "step " << key.first << ", " << key.second;
  EXPECT_TRUE(bothBoxesEachSide) << "one event carries the contacts of both cars' boxes";
  int enters = 0;
  for (const auto& c : log.calls) enters += c.other == "B" && c.phase == "Enter";
  EXPECT_EQ(enters, 1) << "one hit, one impact";
}

}  // namespace
}  // namespace dw
