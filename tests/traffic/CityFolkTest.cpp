// derbytrack1's people and traffic lights as the scene data has them (tools/make_city.py): the
// pedestrians keep to the ways between their waypoints, and every light holds the traffic of
// its own lane while red and lets it through while green.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "TestWorld.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "traffic/pedestrianScript.h"
#include "traffic/pedestrianWaypointScript.h"
#include "traffic/trafficLightCycler.h"
#include "traffic/trafficLightScript.h"
#include "traffic/wayPointScript.h"

namespace dw {
namespace {

struct City : test::TestWorld {
  City() { scenes.LoadSceneNow("derbytrack1"); }
};

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

float DistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = b - a;
  const float len2 = Vec3::Dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(Vec3::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return Vec3::Distance(p, a + ab * t);
}

float Cross(Vec3 a, Vec3 b) { return a.x * b.z - a.z * b.x; }

// On the ground plane.
float DistanceBetweenSegments(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  const float d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a), d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
  return std::min({DistanceToSegment(a, c, d), DistanceToSegment(b, c, d), DistanceToSegment(c, a, b),
                   DistanceToSegment(d, a, b)});
}

TEST(CityFolk, PedestriansKeepToTheWaysBetweenTheirWaypoints) {
  City c;
  struct Way {
    Vec3 a, b;
  };
  std::vector<Way> ways;
  for (const pedestrianWaypointScript* w : c.world.FindObjectsOfType<pedestrianWaypointScript>())
    for (const Ref<GameObject>& n : w->nextWaypoint) {
      ASSERT_TRUE(n) << w->gameObject().name;
      ASSERT_NE(n->GetComponent<pedestrianWaypointScript>(), nullptr) << "a pedestrian way leads to a pedestrian waypoint";
      ways.push_back({Flat(w->transform().position()), Flat(n->transform().position())});
    }
  ASSERT_GE(ways.size(), 20u) << "people round the square";
  // Clear of every lane's way, turns across junctions included, by more than half a car.
  float closest = std::numeric_limits<float>::max();
  for (const wayPointScript* r : c.world.FindObjectsOfType<wayPointScript>())
    for (const Ref<GameObject>& n : r->nextTargets)
      for (const Way& w : ways)
        closest = std::min(closest, DistanceBetweenSegments(w.a, w.b, Flat(r->transform().position()), Flat(n->transform().position())));
  EXPECT_GT(closest, 1.5f) << "a pedestrian way where cars drive";
  Physics& physics = c.world.service<Physics>();
  for (const Way& w : ways) {
    const Vec3 from = w.a + Vec3{0, 1, 0};
    const float length = Vec3::Distance(w.a, w.b);
    if (length <= 0) continue;
    EXPECT_FALSE(physics.Raycast(from, (w.b - w.a) * (1 / length), length, Physics::kDefaultRaycastLayers, QueryTriggers::Ignore))
        << "a way through a wall or a building, from " << from.x << ", " << from.z;
  }
  c.Frame();
  const auto people = c.world.FindObjectsOfType<pedestrianScript>();
  ASSERT_EQ(people.size(), c.world.FindObjectsOfType<pedestrianWaypointScript>().size()) << "one per waypoint";
  // A minute and a half: every pedestrian gets round at least one corner of its block.
  float worst = 0;
  for (int step = 0; step < 4500; ++step) {
    c.Frame();
    if (step % 25) continue;
    for (const pedestrianScript* p : people) {
      float nearest = std::numeric_limits<float>::max();
      for (const Way& w : ways) nearest = std::min(nearest, DistanceToSegment(Flat(p->transform().position()), w.a, w.b));
      worst = std::max(worst, nearest);
    }
  }
  // At a corner it turns for the next way half a metre short of the waypoint, and so cuts the
  // corner by that much.
  EXPECT_LT(worst, pedestrianScript::kArrivalRadius + 0.05f) << "a pedestrian strayed from its way";
}

TEST(CityFolk, EveryTrafficLightHoldsItsOwnLaneOnlyWhileRed) {
  City c;
  c.Frame();  // the waypoints face their successors
  Physics& physics = c.world.service<Physics>();
  const auto lights = c.world.FindObjectsOfType<trafficLightScript>();
  ASSERT_GE(lights.size(), 4u);
  const auto waypoints = c.world.FindObjectsOfType<wayPointScript>();
  struct Watch {
    trafficLightScript* light;
    const wayPointScript* from;  // the nearest waypoint that drives at the barrier from behind it
    float reach;                 // m from there to the barrier
    bool sawRed = false, sawGreen = false;
  };
  std::vector<Watch> watches;
  for (trafficLightScript* light : lights) {
    SCOPED_TRACE(light->gameObject().name);
    ASSERT_TRUE(light->barrier);
    ASSERT_NE(light->GetComponent<trafficLightCycler>(), nullptr);
    const Vec3 barrier = light->barrier->transform().position();
    Watch w{light, nullptr, 60};
    const Vec3 facing = Flat(light->transform().forward());  // the lamps face the oncoming cars
    for (const wayPointScript* wp : waypoints) {
      const Vec3 ahead = Flat(wp->transform().forward());
      if (Vec3::Dot(ahead, facing) > -0.9f) continue;  // not the lane the light is for
      const Vec3 to = Flat(barrier - wp->transform().position());
      const float along = Vec3::Dot(to, ahead);
      if (along <= 0 || along >= w.reach || (to - ahead * along).Magnitude() > 1.0f) continue;
      w.reach = along;
      w.from = wp;
    }
    ASSERT_NE(w.from, nullptr) << "no lane drives at the barrier";
    watches.push_back(w);
  }
  // A whole cycle, looking along each lane as a car's look-ahead ray would every second.
  for (int second = 0; second < 25; ++second) {
    c.Simulate(1);
    for (Watch& w : watches) {
      SCOPED_TRACE(w.light->gameObject().name);
      const Vec3 origin = w.from->transform().position() + Vec3{0, 0.55f, 0};
      auto hit = physics.Raycast(origin, w.from->transform().forward(), w.reach + 1, physics.LookAheadMask(),
                                 QueryTriggers::Collide);
      const bool stopped = hit && hit->collider->gameObject().CompareTag("stopSign");
      const bool red = w.light->lightStatus == trafficLightCycler::kRed;
      EXPECT_EQ(stopped, red) << "at " << second << " s";
      (red ? w.sawRed : w.sawGreen) |= w.light->lightStatus != trafficLightCycler::kYellow;
    }
  }
  for (const Watch& w : watches) EXPECT_TRUE(w.sawRed && w.sawGreen) << w.light->gameObject().name;
}

TEST(CityFolk, CrossingStreetsAtALightedJunctionNeverBothGo) {
  City c;
  const auto lights = c.world.FindObjectsOfType<trafficLightScript>();
  // Pairs of lights at one junction that face crossing streets.
  std::vector<std::pair<const trafficLightScript*, const trafficLightScript*>> crossing;
  for (const trafficLightScript* a : lights)
    for (const trafficLightScript* b : lights)
      if (a < b && Vec3::Distance(a->transform().position(), b->transform().position()) < 30 &&
          std::fabs(Vec3::Dot(a->transform().forward(), b->transform().forward())) < 0.1f)
        crossing.emplace_back(a, b);
  ASSERT_GE(crossing.size(), lights.size()) << "each light crosses two others";
  for (int step = 0; step < 1500; ++step) {  // a cycle and more
    c.Frame();
    for (const auto& [a, b] : crossing)
      ASSERT_TRUE(a->lightStatus == trafficLightCycler::kRed || b->lightStatus == trafficLightCycler::kRed)
          << a->gameObject().name << " and " << b->gameObject().name << " at step " << step;
  }
}

}  // namespace
}  // namespace dw
