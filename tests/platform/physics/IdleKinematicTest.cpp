// Kinematic bodies that nobody moves rest (Bullet stops updating them) and must behave as if
// they were awake: moved again, pushing, holding things up, staying inside triggers.
#include <gtest/gtest.h>

#include <functional>

#include "PhysicsTestWorld.h"

namespace dw {
namespace {

using test::ContactLog;
using test::PhysicsWorld;

TEST(Rigidbody, IdleKinematicBodiesStillActWhenMovedTouchedOrInsideATrigger) {
  struct Case {
    const char* what;
    bool inZone;  // a trigger round the platform while it idles
    std::function<void(PhysicsWorld&, GameObject& platform)> check;  // after the platform idled 3 s
  };
  const Case cases[] = {
      {"moved by its transform, a ray finds it at the new place", false,
       [](PhysicsWorld& t, GameObject& p) {
         p.transform().SetPosition({10, 0, 0});
         t.Steps(1);
         auto hit = t.physics.Raycast({10, 5, 0}, Vec3::Down(), 10);
         ASSERT_TRUE(hit);
         EXPECT_EQ(hit->collider->gameObject().name, "platform");
       }},
      {"swept with MovePosition, it carries a crate along", false,
       [](PhysicsWorld& t, GameObject& p) {
         GameObject& crate = t.Object("crate", {0, 0.6f, 0});
         crate.AddComponent<Rigidbody>().SetMass(10);
         crate.AddComponent<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
         t.Steps(150);  // the crate settles and sleeps on the platform (2 s still)
         ASSERT_TRUE(crate.GetComponent<Rigidbody>()->IsSleeping());
         auto* rb = p.GetComponent<Rigidbody>();
         for (int i = 0; i < 50; ++i) {
           rb->MovePosition(p.transform().position() + Vec3{0, 0.02f, 0});
           t.Steps(1);
         }
         EXPECT_GT(crate.transform().position().y, 1.4f) << "lifted 1 m with the platform";
       }},
      {"a ball dropped on it lands on it", false,
       [](PhysicsWorld& t, GameObject&) {
         GameObject& ball = t.Ball("ball", {0, 3, 0}, 0.25f, 1, true);
         t.Simulate(2.0f);
         EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
       }},
      {"inside a trigger it stays inside", true,
       [](PhysicsWorld& t, GameObject&) {
         auto& log = t.Find("zone").GetComponent<ContactLog>()->lines;
         ASSERT_FALSE(log.empty());
         EXPECT_EQ(log.front(), "TriggerEnter platform");
         EXPECT_EQ(log.back(), "TriggerStay platform") << "no Exit while it rests";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhysicsWorld t;
    GameObject& platform = t.Object("platform", {0, 0, 0});
    platform.AddComponent<Rigidbody>().SetKinematic(true);
    platform.AddComponent<BoxCollider>().SetSize({4, 0.5f, 4});
    if (c.inZone) t.Trigger("zone", {0, 0, 0}, {1, 1, 1}).AddComponent<ContactLog>();
    t.Simulate(3.0f);
    c.check(t, platform);
  }
}

// A kinematic body's trigger that has sat still rests with its body (a parked car's visibility
// box): whatever comes into it or leaves it is still heard, moving or moved by hand.
TEST(Rigidbody, ATriggerOnAnIdleKinematicBodyHearsWhatComesAndGoes) {
  struct Case {
    const char* what;
    std::function<GameObject&(PhysicsWorld&)> make;  // 10 m off the trigger, still
    std::function<void(GameObject&, Vec3 to)> move;  // to where it goes, within one step
  };
  auto byHand = [](GameObject& g, Vec3 to) { g.transform().SetPosition(to); };
  const Case cases[] = {
      {"a ball flying", [](PhysicsWorld& t) -> GameObject& { return t.Ball("visitor", {10, 0, 0}, 0.25f, 1); },
       [](GameObject& g, Vec3 to) {
         g.transform().SetPosition(to);
         g.GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
       }},
      {"a static collider", [](PhysicsWorld& t) -> GameObject& { return t.StaticBox("visitor", {10, 0, 0}, {1, 1, 1}); },
       byHand},
      {"a static trigger", [](PhysicsWorld& t) -> GameObject& { return t.Trigger("visitor", {10, 0, 0}, {1, 1, 1}); },
       byHand},
      {"another idle kinematic trigger",
       [](PhysicsWorld& t) -> GameObject& {
         GameObject& g = t.Trigger("visitor", {10, 0, 0}, {1, 1, 1});
         g.AddComponent<Rigidbody>().SetKinematic(true);
         return g;
       },
       byHand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhysicsWorld t;
    GameObject& zone = t.Trigger("zone", {0, 0, 0}, {3, 2, 6});
    zone.AddComponent<Rigidbody>().SetKinematic(true);
    auto& log = zone.AddComponent<ContactLog>().lines;
    GameObject& visitor = c.make(t);
    t.Simulate(3.0f);  // both long idle
    ASSERT_TRUE(log.empty());
    c.move(visitor, {0, 0, 0});
    t.Steps(1);
    ASSERT_FALSE(log.empty()) << "the entry is heard";
    EXPECT_EQ(log.back(), "TriggerEnter visitor");
    t.Simulate(1.0f);  // it stays; the zone rests again
    EXPECT_EQ(log.back(), "TriggerStay visitor");
    c.move(visitor, {10, 0, 0});
    t.Steps(1);
    EXPECT_EQ(log.back(), "TriggerExit visitor") << "the leaving is heard";
  }
}

}  // namespace
}  // namespace dw
