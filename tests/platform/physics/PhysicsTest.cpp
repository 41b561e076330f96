#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PhysicsTestWorld.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Mesh.h"

namespace dw {
namespace {

using test::ContactLog;
using test::PhysicsWorld;
using Lines = std::vector<std::string>;

// Each counts the one physics callback it overrides.
struct Counted : Behaviour {
  int calls = 0;
};
struct TriggerEnterOnly : Counted {
  void OnTriggerEnter(Collider&) override { ++calls; }
};
struct TriggerStayOnly : Counted {
  void OnTriggerStay(Collider&) override { ++calls; }
};
struct TriggerExitOnly : Counted {
  void OnTriggerExit(Collider&) override { ++calls; }
};
struct CollisionEnterOnly : Counted {
  void OnCollisionEnter(const Collision&) override { ++calls; }
};
struct CollisionStayOnly : Counted {
  void OnCollisionStay(const Collision&) override { ++calls; }
};
struct CollisionExitOnly : Counted {
  void OnCollisionExit(const Collision&) override { ++calls; }
};

// Physics hands each event only to the components whose class takes it: one that overrides a
// single callback still hears every event of its kind.
TEST(Physics, EachCallbackReachesTheClassesThatOverrideIt) {
  PhysicsWorld t;
  t.StaticBox("floor", {0, -0.5f, 0}, {10, 1, 10});
  t.Trigger("zone", {0, 1, 0}, {3, 3, 3});
  GameObject& ball = t.Ball("ball", {0, 1, 0}, 0.5f, 1, true);
  auto& triggerEnter = ball.AddComponent<TriggerEnterOnly>();
  auto& triggerStay = ball.AddComponent<TriggerStayOnly>();
  auto& triggerExit = ball.AddComponent<TriggerExitOnly>();
  auto& collisionEnter = ball.AddComponent<CollisionEnterOnly>();
  auto& collisionStay = ball.AddComponent<CollisionStayOnly>();
  auto& collisionExit = ball.AddComponent<CollisionExitOnly>();
  t.Simulate(1.0f);  // falls half a metre onto the floor, inside the zone
  ball.transform().SetPosition({50, 20, 0});
  t.Steps(3);
  EXPECT_EQ(triggerEnter.calls, 1);
  EXPECT_GT(triggerStay.calls, 10);
  EXPECT_EQ(triggerExit.calls, 1);
  EXPECT_EQ(collisionEnter.calls, 1);
  EXPECT_GT(collisionStay.calls, 10);
  EXPECT_EQ(collisionExit.calls, 1);
}

// Each shape dropped from 3 m onto a floor, loaded from scene data as the game's scenes are.
TEST(Physics, BodyFallsAndComesToRestOnFloor) {
  struct Case {
    const char* collider;  // the falling object's collider, as scene data
    float restingY;        // m, its origin's height at rest
    bool upright;          // lands on a face and stays the way up it fell
  };
  const Case cases[] = {
      {R"({"type": "BoxCollider", "size": [1, 1, 1]})", 0.5f, true},
      {R"({"type": "SphereCollider", "radius": 0.4})", 0.4f, true},
      // Lying on its side: it rocks on landing and rolls a little before it stops.
      {R"({"type": "CapsuleCollider", "radius": 0.3, "height": 2, "direction": 0})", 0.3f, false},
      {R"({"type": "BoxCollider", "center": [0, 0.5, 0], "size": [2, 1, 2]})", 0.0f, true},  // origin at its base
      {R"({"type": "MeshCollider", "sharedMesh": "cube"})", 0.5f, true},  // on a body: the cube's hull
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collider);
    PhysicsWorld t;
    t.Load(std::string(R"({"objects": [
      {"name": "floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
      {"name": "crate", "position": [0, 3, 0], "rotation": [0, 30, 0],
       "components": [{"type": "Rigidbody", "mass": 50}, )") + c.collider + "]}]}");
    GameObject& crate = t.Find("crate");
    auto* rb = crate.GetComponent<Rigidbody>();
    t.Simulate(0.5f);
    EXPECT_LT(crate.transform().position().y, 2.0f) << "it falls";
    t.Simulate(4.0f);
    const Vec3 p = crate.transform().position();
    EXPECT_NEAR(p.y, c.restingY, 0.02f);
    EXPECT_LT(Vec3(p.x, 0, p.z).Magnitude(), c.upright ? 0.01f : 0.2f);
    if (c.upright) {
      EXPECT_GT(Vec3::Dot(crate.transform().up(), Vec3::Up()), 0.999f) << "it lands square";
    }
    EXPECT_LT(rb->velocity().Magnitude(), 0.01f);
    EXPECT_TRUE(rb->IsSleeping());
    // Asleep, it still moves when given a velocity.
    rb->SetVelocity({0, 3, 0});
    t.Frame(PhysicsWorld::kStep);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_GT(crate.transform().position().y, p.y + 0.04f);
  }
}

// A hull dropped tilted onto a hull: onto one that stands still it settles flush and square on
// the whole face, as on the floor; onto one lying on a body it comes to rest on top of it (two
// moving hulls meet a point a step, gathered over the steps, not a clipped patch).
TEST(MeshCollider, AHullComesToRestOnAStillHullAndOnAMovingOne) {
  struct Case {
    const char* base;  // the lower crate's components besides its hull
    bool square;
  };
  const Case cases[] = {{"", true}, {R"({"type": "Rigidbody", "mass": 50}, )", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    PhysicsWorld t;
    t.Load(std::string(R"({"objects": [
      {"name": "floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
      {"name": "base", "position": [0, 0.5, 0], "scale": [2, 1, 2],
       "components": [)") + c.base + R"({"type": "MeshCollider", "sharedMesh": "cube", "convex": true}]},
      {"name": "crate", "position": [0, 3, 0], "rotation": [10, 45, 25],
       "components": [{"type": "Rigidbody", "mass": 50}, {"type": "MeshCollider", "sharedMesh": "cube"}]}]})");
    GameObject& crate = t.Find("crate");
    t.Simulate(4.5f);
    const Vec3 p = crate.transform().position();
    // Flush on the still hull's face; between moving hulls Bullet keeps their margins apart.
    EXPECT_NEAR(p.y, c.square ? 1.5f : 1.52f, c.square ? 0.005f : 0.01f) << "on top of the lower crate";
    EXPECT_LT(Vec3(p.x, 0, p.z).Magnitude(), 0.5f) << "not off the edge";
    if (c.square) {
      EXPECT_GT(Vec3::Dot(crate.transform().up(), Vec3::Up()), 0.999f) << "it lands square";
    }
    EXPECT_LT(crate.GetComponent<Rigidbody>()->velocity().Magnitude(), 0.01f);
  }
}

// The names in a log are the other side's object names.
TEST(Physics, TriggerSequenceWhilePassingThrough) {
  PhysicsWorld t;
  t.Trigger("gate", {0, 0, 0}, {2, 2, 2});
  auto& gateLog = t.world.Find("gate")->AddComponent<ContactLog>();
  GameObject& ball = t.Ball("ball", {0, 0, -4}, 0.5f, 1);
  auto& ballLog = ball.AddComponent<ContactLog>();
  ball.GetComponent<Rigidbody>()->SetVelocity({0, 0, 5});  // 0.1 m a step

  // The front edge reaches the gate (z = -1) after 2.5 m, 25 steps; the back edge leaves it
  // (z = 1) after 5.5 m.
  int steps = 0;
  while (ballLog.lines.empty() && steps < 40) {
    t.Steps(1);
    ++steps;
  }
  EXPECT_NEAR(steps, 26, 1);
  EXPECT_EQ(ballLog.lines, (Lines{"TriggerEnter gate"}));
  t.Steps(66 - steps);
  EXPECT_EQ(ballLog.WithoutStays(), (Lines{"TriggerEnter gate", "TriggerExit gate"}));
  EXPECT_NEAR(ballLog.Stays(), 29, 1);
  EXPECT_EQ(ballLog.lines[1], "TriggerStay gate");
  EXPECT_EQ(gateLog.WithoutStays(), (Lines{"TriggerEnter ball", "TriggerExit ball"}));
  EXPECT_EQ(gateLog.Stays(), ballLog.Stays());
  EXPECT_NEAR(ball.transform().position().z, 2.6f, 0.01f) << "a trigger does not push";

  // A trigger carried on a child of a body reports to the child and to the body's object, and
  // meets a static solid collider.
  // The cart rides over the post; its sensor, hanging below, does not.
  GameObject& cart = t.Ball("cart", {10, 0.8f, -4}, 0.3f, 1);
  auto& cartLog = cart.AddComponent<ContactLog>();
  GameObject& sensor = t.Trigger("sensor", {10, 0, -3}, {0.5f, 0.5f, 0.5f}, &cart.transform());
  auto& sensorLog = sensor.AddComponent<ContactLog>();
  t.StaticBox("post", {10, 0, 0}, {0.2f, 0.4f, 0.2f});
  cart.GetComponent<Rigidbody>()->SetVelocity({0, 0, 5});
  t.Steps(60);
  EXPECT_EQ(sensorLog.WithoutStays(), (Lines{"TriggerEnter post", "TriggerExit post"}));
  EXPECT_EQ(cartLog.WithoutStays(), sensorLog.WithoutStays());
  EXPECT_GT(cartLog.Stays(), 0);
}

// A ball rests inside a trigger; something is switched off while they overlap. Exit goes to the
// side still active, in the step after (at once, for a destroy); the side switched off hears
// nothing; coming back gives Enter to both.
TEST(Physics, TriggerSwitchedOffWhileOverlapping) {
  enum class Off { TriggerObject, TriggerComponent, BallObject, DestroyTrigger, ByOwnEnter };
  struct Case {
    const char* what;
    Off off;
    Lines gate, ball;  // each log, Stays left out, after switching off and a few steps
  };
  const Case cases[] = {
      {"trigger object off", Off::TriggerObject, {"TriggerEnter ball"}, {"TriggerEnter gate", "TriggerExit gate"}},
      // The gate's other components are still active.
      {"trigger component off", Off::TriggerComponent, {"TriggerEnter ball", "TriggerExit ball"},
       {"TriggerEnter gate", "TriggerExit gate"}},
      {"ball object off", Off::BallObject, {"TriggerEnter ball", "TriggerExit ball"}, {"TriggerEnter gate"}},
      {"trigger destroyed", Off::DestroyTrigger, {"TriggerEnter ball"}, {"TriggerEnter gate", "TriggerExit gate"}},
      {"trigger switches itself off on Enter", Off::ByOwnEnter, {"TriggerEnter ball"},
       {"TriggerEnter gate", "TriggerExit gate"}},
  };
  // Switches its object off when something enters.
  struct Shy : Behaviour {
    void OnTriggerEnter(Collider&) override { gameObject().SetActive(false); }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhysicsWorld t;
    GameObject& gate = t.Trigger("gate", {0, 0, 0}, {2, 2, 2});
    auto& gateLog = gate.AddComponent<ContactLog>();
    if (c.off == Off::ByOwnEnter) gate.AddComponent<Shy>();
    GameObject& ball = t.Ball("ball", {0, 0, 0}, 0.5f, 1);
    auto& ballLog = ball.AddComponent<ContactLog>();
    t.Steps(3);
    if (c.off != Off::ByOwnEnter) {
      EXPECT_EQ(ballLog.lines, (Lines{"TriggerEnter gate", "TriggerStay gate", "TriggerStay gate"}));
      switch (c.off) {
        case Off::TriggerObject: gate.SetActive(false); break;
        case Off::TriggerComponent: gate.GetComponent<BoxCollider>()->SetEnabled(false); break;
        case Off::BallObject: ball.SetActive(false); break;
        case Off::DestroyTrigger:
          t.world.Destroy(gate);
          t.Frame(0);  // the destroy happens at the end of this frame
          EXPECT_EQ(ballLog.WithoutStays(), (Lines{"TriggerEnter gate", "TriggerExit gate"})) << "at once";
          break;
        default: break;
      }
    }
    t.Steps(3);
    EXPECT_EQ(ballLog.WithoutStays(), c.ball);
    if (c.off == Off::DestroyTrigger) continue;  // the gate's log went with it
    EXPECT_EQ(gateLog.WithoutStays(), c.gate);

    gate.SetActive(true);
    ball.SetActive(true);
    gate.GetComponent<BoxCollider>()->SetEnabled(true);
    if (c.off == Off::ByOwnEnter) gate.GetComponent<Shy>()->SetEnabled(false);
    ballLog.lines.clear();
    gateLog.lines.clear();
    t.Steps(1);
    EXPECT_EQ(ballLog.lines, (Lines{"TriggerEnter gate"}));
    EXPECT_EQ(gateLog.lines, (Lines{"TriggerEnter ball"}));
  }
}

// Counts impacts harder than 3 m/s, as the derby's damage does, and checks what it is told.
TEST(Physics, CollisionAboveAndBelowSpeedThreshold) {
  struct Case {
    const char* what;
    float carSpeed, otherSpeed;  // m/s along +z; the other is a static wall when otherSpeed is NaN
    float relativeSpeed;         // expected |relativeVelocity|
  };
  const float kWall = std::nanf("");
  const Case cases[] = {
      {"slow into a wall", 2.0f, kWall, 2.0f},
      {"fast into a wall", 5.0f, kWall, 5.0f},
      {"slow into an oncoming car", 1.4f, -1.4f, 2.8f},
      {"fast into an oncoming car", 2.5f, -2.5f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhysicsWorld t;
    // A 1 x 1 x 2 box turned 90 degrees: its local +x faces the way it drives (+z).
    GameObject& car = t.Object("car", {0, 0, 0}, Quat::Euler(0, -90, 0));
    auto& rb = car.AddComponent<Rigidbody>();
    rb.SetMass(1000);
    rb.SetUseGravity(false);
    car.AddComponent<BoxCollider>().SetSize({2, 1, 1});
    auto& log = car.AddComponent<ContactLog>();
    rb.SetVelocity({0, 0, c.carSpeed});
    if (std::isnan(c.otherSpeed)) {
      t.StaticBox("wall", {0, 0, 3}, {4, 4, 1});
    } else {
      GameObject& other = t.Ball("wall", {0, 0, 3}, 0.5f, 1000);
      other.GetComponent<Rigidbody>()->SetVelocity({0, 0, c.otherSpeed});
    }
    t.Steps(60);
    ASSERT_FALSE(log.hits.empty());
    const ContactLog::Hit& enter = log.hits.front();
    EXPECT_EQ(enter.phase, "CollisionEnter");
    EXPECT_EQ(enter.thisCollider, "car");
    EXPECT_EQ(enter.otherCollider, "wall");
    EXPECT_NEAR(enter.relativeVelocity.Magnitude(), c.relativeSpeed, 0.05f);
    EXPECT_LT(enter.relativeVelocity.z, 0) << "the other side's velocity minus ours";
    EXPECT_EQ(enter.relativeVelocity.Magnitude() > 3.0f, c.relativeSpeed > 3.0f);
    ASSERT_FALSE(enter.localPoints.empty());
    // Found within a step's closing travel of the surface.
    const float travel = c.relativeSpeed * PhysicsWorld::kStep;
    for (size_t i = 0; i < enter.localPoints.size(); ++i) {
      EXPECT_NEAR(enter.localPoints[i].x, 1.0f, travel) << "on the front face, in the car's frame";
      EXPECT_LE(std::fabs(enter.localPoints[i].y), 0.51f);
      EXPECT_NEAR(enter.normals[i].z, -1.0f, 0.01f) << "pointing from the wall back at the car";
    }
    EXPECT_LT(rb.velocity().z, c.carSpeed) << "the car was stopped or thrown back";
  }
}

TEST(Raycast, NearestHitTriggersAndMisses) {
  PhysicsWorld t;
  t.StaticBox("near", {0, 0, 5}, {2, 2, 1});
  t.StaticBox("far", {0, 0, 10}, {2, 2, 1});
  t.Trigger("zone", {0, 0, 3}, {2, 2, 1});
  GameObject& cart = t.Object("cart", {4, 0, 0});
  cart.AddComponent<Rigidbody>().SetUseGravity(false);
  t.Object("cartPanel", {4, 0, 6}, Quat::Identity(), &cart.transform()).AddComponent<BoxCollider>();
  GameObject& hidden = t.StaticBox("hidden", {-4, 0, 2}, {1, 1, 1});
  hidden.SetLayer(Physics::kIgnoreRaycastLayer);
  const int defaultOnly = 1;

  struct Case {
    const char* what;
    Vec3 origin, direction;
    float maxDistance;
    int mask;
    QueryTriggers triggers;
    const char* hit;  // object name, or null for a miss
    float distance;
  };
  const float inf = Physics::kInfinity;
  const Case cases[] = {
      {"the trigger is nearest", {0, 0, 0}, {0, 0, 1}, inf, Physics::kDefaultRaycastLayers, QueryTriggers::Collide, "zone", 2.5f},
      {"triggers left out", {0, 0, 0}, {0, 0, 1}, inf, Physics::kDefaultRaycastLayers, QueryTriggers::Ignore, "near", 4.5f},
      {"starting inside a box skips it", {0, 0, 5}, {0, 0, 1}, inf, Physics::kAllLayers, QueryTriggers::Collide, "far", 4.5f},
      {"too short", {0, 0, 0}, {0, 0, 1}, 2.0f, Physics::kAllLayers, QueryTriggers::Collide, nullptr, 0},
      {"open space", {0, 0, 0}, {0, 0, -1}, inf, Physics::kAllLayers, QueryTriggers::Collide, nullptr, 0},
      {"a body's child collider", {4, 0, 0}, {0, 0, 1}, inf, Physics::kAllLayers, QueryTriggers::Collide, "cartPanel", 5.5f},
      {"layer mask leaves out the rest", {0, 0, 0}, {0, 0, 1}, inf, 1 << 8, QueryTriggers::Collide, nullptr, 0},
      {"Ignore Raycast is skipped by default", {-4, 0, 0}, {0, 0, 1}, inf, Physics::kDefaultRaycastLayers,
       QueryTriggers::Collide, nullptr, 0},
      {"unless asked for", {-4, 0, 0}, {0, 0, 1}, inf, Physics::kAllLayers, QueryTriggers::Collide, "hidden", 1.5f},
      {"a mask of Default only", {-4, 0, 0}, {0, 0, 1}, inf, defaultOnly, QueryTriggers::Collide, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto hit = t.physics.Raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
    if (!c.hit) {
      EXPECT_FALSE(hit.has_value()) << (hit ? hit->collider->gameObject().name : "");
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->gameObject().name, c.hit);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(Vec3::Distance(hit->point, c.origin + c.direction * c.distance), 0.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit->rigidbody, std::string(c.hit) == "cartPanel" ? cart.GetComponent<Rigidbody>() : nullptr);
  }
}

// Physics looks only at the static colliders whose objects moved or changed layer since the
// last step (a city's buildings cost a step nothing): each way of moving one is seen at the
// next step, and a ray then finds the box where it now stands.
TEST(Raycast, AStaticMovedByHandIsFoundWhereItNowIs) {
  struct Case {
    const char* what;
    std::function<void(PhysicsWorld& t, GameObject& box, GameObject& holder)> change;
    Vec3 rayFrom;  // cast along +z
    bool hit;
  };
  const Case cases[] = {
      {"moved itself", [](PhysicsWorld&, GameObject& b, GameObject&) { b.transform().SetPosition({3, 0, 5}); },
       {3, 0, 0}, true},
      {"its old place is empty", [](PhysicsWorld&, GameObject& b, GameObject&) { b.transform().SetPosition({3, 0, 5}); },
       {0, 0, 0}, false},
      {"moved through its parent", [](PhysicsWorld&, GameObject&, GameObject& h) { h.transform().SetPosition({-3, 0, 0}); },
       {-3, 0, 0}, true},
      {"turned on its parent",
       [](PhysicsWorld&, GameObject&, GameObject& h) { h.transform().SetRotation(Quat::Euler({0, 90, 0})); },
       {5, 0, -10}, true},
      {"rescaled", [](PhysicsWorld&, GameObject& b, GameObject&) { b.transform().SetLocalScale({8, 1, 1}); },
       {3, 0, 0}, true},
      {"put on Ignore Raycast", [](PhysicsWorld&, GameObject& b, GameObject&) { b.SetLayer(Physics::kIgnoreRaycastLayer); },
       {0, 0, 0}, false},
      {"back on Default a step later",
       [](PhysicsWorld& t, GameObject& b, GameObject&) {
         b.SetLayer(Physics::kIgnoreRaycastLayer);
         t.Steps(1);
         b.SetLayer(0);
       },
       {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhysicsWorld t;
    GameObject& holder = t.Object("holder", {0, 0, 0});
    GameObject& box = t.Object("box", {0, 0, 5}, Quat::Identity(), &holder.transform());
    box.AddComponent<BoxCollider>().SetSize({1, 1, 1});
    t.StaticBox("still", {0, 5, 5}, {1, 1, 1});  // unmoved, beside it
    t.Steps(1);
    ASSERT_TRUE(t.physics.Raycast({0, 0, 0}, {0, 0, 1}, 20).has_value());
    c.change(t, box, holder);
    t.Steps(1);
    auto hit = t.physics.Raycast(c.rayFrom, {0, 0, 1}, 20);
    EXPECT_EQ(hit.has_value(), c.hit);
    if (hit) {
      EXPECT_EQ(hit->collider->gameObject().name, "box");
    }
    EXPECT_TRUE(t.physics.Raycast({0, 5, 0}, {0, 0, 1}, 20).has_value()) << "the unmoved box stays where it is";
  }
}

// A static trigger's layer change is picked up at the next step: on a layer the ball inside it
// does not meet it lets the ball go, and back on Default it takes it in again.
TEST(Physics, AStaticTriggerChangingLayerLetsGoAndTakesInAgain) {
  PhysicsWorld t;
  GameObject& zone = t.Trigger("zone", {0, 0, 0}, {4, 4, 4});
  auto& log = t.Ball("ball", {0, 0, 0}, 0.5f, 1).AddComponent<ContactLog>();
  t.Steps(2);
  zone.SetLayer(t.physics.LayerIndex("CameraTrigger"));
  t.Steps(2);
  zone.SetLayer(0);
  t.Steps(2);
  EXPECT_EQ(log.WithoutStays(), (Lines{"TriggerEnter zone", "TriggerExit zone", "TriggerEnter zone"}));
}

// A static collider whose object moved and was then destroyed in the same frame, or switched off
// and moved while off, leaves the step nothing to trip on and is found where it is when it
// comes back.
TEST(Raycast, AStaticMovedWhileGoingOrOffIsHandledAtItsReturn) {
  PhysicsWorld t;
  GameObject& gone = t.StaticBox("gone", {0, 0, 5}, {1, 1, 1});
  GameObject& off = t.StaticBox("off", {3, 0, 5}, {1, 1, 1});
  t.Steps(1);
  gone.transform().SetPosition({0, 0, 6});
  t.world.DestroyImmediate(gone);
  off.SetActive(false);
  off.transform().SetPosition({3, 0, 8});
  t.Steps(1);
  EXPECT_FALSE(t.physics.Raycast({0, 0, 0}, {0, 0, 1}, 20).has_value());
  EXPECT_FALSE(t.physics.Raycast({3, 0, 0}, {0, 0, 1}, 20).has_value());
  off.SetActive(true);
  t.Steps(1);
  auto hit = t.physics.Raycast({3, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 7.5f, 1e-3f);
}

// The traffic cars' switch-off: save the velocities, object off and kinematic; later object on,
// dynamic again and the velocities given back.
TEST(Rigidbody, KinematicOffAndOnRestoresVelocity) {
  PhysicsWorld t;
  GameObject& car = t.Ball("car", {0, 0, 0}, 0.5f, 1200);
  auto& rb = *car.GetComponent<Rigidbody>();
  rb.SetAngularDrag(0);
  const Vec3 v{3, 0, 4}, w{0, 1, 0};
  rb.SetVelocity(v);
  rb.SetAngularVelocity(w);
  t.Steps(5);

  Vec3 savedV = rb.velocity(), savedW = rb.angularVelocity();
  EXPECT_NEAR(Vec3::Distance(savedV, v), 0, 1e-3f);
  car.SetActive(false);
  rb.SetKinematic(true);
  const Vec3 parked = car.transform().position();
  t.Steps(10);
  EXPECT_EQ(car.transform().position(), parked);

  car.SetActive(true);  // kinematic while it comes back: it stays put
  t.Steps(3);
  EXPECT_EQ(car.transform().position(), parked);
  EXPECT_EQ(rb.velocity(), Vec3{});

  rb.SetKinematic(false);
  rb.SetVelocity(savedV);
  rb.SetAngularVelocity(savedW);
  t.Steps(10);
  EXPECT_NEAR(Vec3::Distance(rb.velocity(), v), 0, 1e-3f);
  EXPECT_NEAR(Vec3::Distance(rb.angularVelocity(), w), 0, 1e-3f);
  EXPECT_NEAR(Vec3::Distance(car.transform().position(), parked + v * 0.2f), 0, 1e-3f);

  // Values given while the object is off wait for it.
  car.SetActive(false);
  rb.SetVelocity({0, 0, -2});
  car.SetActive(true);
  t.Steps(5);
  EXPECT_NEAR(rb.velocity().z, -2, 1e-4f);
}

std::shared_ptr<Mesh> BoxMesh(Vec3 lo, Vec3 hi, Vec3 dent = {}) {
  auto m = std::make_shared<Mesh>();
  std::vector<Vec3> v;
  for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  v[7] += dent;  // the top front right corner
  m->SetVertices(v);
  m->SetTriangles({0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3});
  return m;
}

// The dent step: read the centre of mass, put a new mesh in, set the centre of mass back.
TEST(MeshCollider, ReplacedMeshKeepsRestoredCenterOfMass) {
  PhysicsWorld t;
  GameObject& car = t.Object("car", {0, 0, 0});
  auto& rb = car.AddComponent<Rigidbody>();
  rb.SetUseGravity(false);
  rb.SetMass(1000);
  auto& shell = car.AddComponent<MeshCollider>();
  shell.SetSharedMesh(BoxMesh({-1, 0, -2}, {1, 1, 2}));
  EXPECT_NEAR(Vec3::Distance(rb.centerOfMass(), {0, 0.5f, 0}), 0, 1e-4f) << "the hull's middle";
  rb.SetVelocity({0, 0, 3});
  rb.SetAngularVelocity({0, 0.5f, 0});
  t.Steps(3);
  const Vec3 v = rb.velocity(), w = rb.angularVelocity();
  const Vec3 com = rb.centerOfMass();

  shell.SetSharedMesh(BoxMesh({-1, 0, -2}, {1, 1, 2}, {0, 2, 3}));  // a corner pulled far out
  EXPECT_GT(Vec3::Distance(rb.centerOfMass(), com), 0.1f) << "left alone, it follows the shape";
  rb.SetCenterOfMass(com);
  EXPECT_EQ(rb.centerOfMass(), com);
  EXPECT_NEAR(Vec3::Distance(rb.velocity(), v), 0, 1e-5f);
  EXPECT_NEAR(Vec3::Distance(rb.angularVelocity(), w), 0, 1e-5f);

  const Vec3 before = car.transform().position();
  t.Steps(1);
  EXPECT_NEAR(Vec3::Distance(car.transform().position(), before + v * 0.02f), 0, 1e-3f) << "no jump";
  EXPECT_EQ(rb.centerOfMass(), com);
  EXPECT_NEAR(Vec3::Distance(rb.worldCenterOfMass(), car.transform().TransformPoint(com)), 0, 1e-4f);

  // The new shape is the one in the world: a ray down onto the pulled-out corner meets it.
  Vec3 corner = car.transform().TransformPoint({1, 3, 5});
  auto hit = t.physics.Raycast(corner + Vec3{0, 5, 0}, Vec3::Down());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &shell);
}

}  // namespace
}  // namespace dw
