// The city round derbytrack1's square as the scene data has it (tools/make_city.py): the road
// graph the traffic drives, the AI loop, the placed traffic cars and the visibility volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "TestWorld.h"
#include "game/CarCatalogue.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/AIWaypointContainer.h"
#include "traffic/botWOPhysScript.h"
#include "traffic/carBotScript.h"
#include "traffic/trafficLightScript.h"
#include "traffic/visibleTriggerScript.h"
#include "traffic/wayPointScript.h"

namespace dw {
namespace {

struct City : test::TestWorld {
  City() { scenes.LoadSceneNow("derbytrack1"); }

  std::vector<wayPointScript*> waypoints() const { return world.FindObjectsOfType<wayPointScript>(); }
};

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }
float Angle(Vec3 a, Vec3 b) { return Vec3::Angle(Flat(a), Flat(b)); }
Vec3 At(const Ref<GameObject>& g) { return g->transform().position(); }

TEST(CityRoads, EveryLaneIsAChainOfCheckpointsWhoseJunctionsGoStraightFirstAndNeverBack) {
  City c;
  const auto wps = c.waypoints();
  ASSERT_GT(wps.size(), 500u) << "streets out to the paving's edge, a waypoint every 25 m on each lane";
  const int ignoreRaycast = c.world.service<Physics>().LayerIndex("Ignore Raycast");
  std::map<const GameObject*, std::vector<const wayPointScript*>> before;
  for (const wayPointScript* w : wps)
    for (const Ref<GameObject>& n : w->nextTargets) before[n.get()].push_back(w);

  int junctions = 0, threeWay = 0;
  for (const wayPointScript* w : wps) {
    const GameObject& g = w->gameObject();
    SCOPED_TRACE(g.name);
    EXPECT_TRUE(g.CompareTag("checkpoint"));
    EXPECT_EQ(g.layer(), ignoreRaycast) << "the traffic's look-ahead ray passes its own markers";
    auto* trigger = g.GetComponent<BoxCollider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger());
    ASSERT_GE(w->nextTargets.size(), 1u);
    ASSERT_LE(w->nextTargets.size(), 3u);
    ASSERT_EQ(before[&g].size() >= 1, true) << "every waypoint is reached from somewhere";
    const Vec3 p = g.transform().position();
    for (const Ref<GameObject>& n : w->nextTargets) {
      ASSERT_TRUE(n);
      EXPECT_LE(Vec3::Distance(p, At(n)), 25.5f) << "to " << n->name;
    }
    if (w->nextTargets.size() < 2) continue;
    ++junctions;
    threeWay += w->nextTargets.size() == 3;
    for (const wayPointScript* from : before[&g]) {
      const Vec3 in = p - from->transform().position();
      // Where the street goes on (not at a T), that way comes first.
      bool straight = false;
      for (const Ref<GameObject>& n : w->nextTargets) straight = straight || Angle(in, At(n) - p) < 5.0f;
      if (straight) {
        EXPECT_LT(Angle(in, At(w->nextTargets[0]) - p), 5.0f) << "straight on first";
      }
      EXPECT_LT(w->speed, from->speed) << "slower into the junction";
      for (const Ref<GameObject>& n : w->nextTargets) {
        // Where the way leads after the junction: never back the way the car came.
        const auto* out = n->GetComponent<wayPointScript>();
        ASSERT_NE(out, nullptr);
        EXPECT_LT(Angle(in, At(out->nextTargets[0]) - At(n)), 100.0f) << "via " << n->name;
      }
    }
  }
  EXPECT_GT(junctions, 100);
  EXPECT_GT(threeWay, 50) << "crossings offer straight on, right and left";
}

TEST(CityRoads, TrafficKeepsToTheRightWithTheOtherDirectionOnItsLeft) {
  City c;
  const auto wps = c.waypoints();
  int checked = 0;
  for (const wayPointScript* w : wps) {
    if (w->nextTargets.size() != 1) continue;
    const Vec3 p = w->transform().position();
    const Vec3 d = Flat(At(w->nextTargets[0]) - p).Normalized();
    // The nearest waypoint heading the other way lies across the centre line, on the left.
    const wayPointScript* other = nullptr;
    float best = 1e9f;
    for (const wayPointScript* v : wps) {
      if (v->nextTargets.size() != 1) continue;
      const Vec3 q = v->transform().position();
      if (Vec3::Dot(Flat(At(v->nextTargets[0]) - q).Normalized(), d) > -0.99f) continue;
      if (float dist = Vec3::Distance(p, q); dist < best) best = dist, other = v;
    }
    ASSERT_NE(other, nullptr) << w->gameObject().name;
    const Vec3 right{d.z, 0, -d.x};
    EXPECT_LT(Vec3::Dot(other->transform().position() - p, right), -1.0f) << w->gameObject().name;
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

TEST(CityRoads, OnlyTheAILoopSpawnsAndItFollowsTheLanesTheirWay) {
  City c;
  const AIWaypointContainer* loop = c.Find("AI_Traffic").GetComponent<AIWaypointContainer>();
  ASSERT_NE(loop, nullptr);
  ASSERT_GE(loop->waypoints.size(), 12u);
  std::set<const GameObject*> onLoop;
  for (size_t i = 0; i < loop->waypoints.size(); ++i) {
    const GameObject& here = loop->waypoints[i]->gameObject();
    const GameObject& next = loop->waypoints[(i + 1) % loop->waypoints.size()]->gameObject();
    onLoop.insert(&here);
    const auto* w = here.GetComponent<wayPointScript>();
    ASSERT_NE(w, nullptr) << here.name;
    bool follows = false;
    for (const Ref<GameObject>& n : w->nextTargets) follows = follows || n.get() == &next;
    EXPECT_TRUE(follows) << here.name << " -> " << next.name << " is no way of the road graph";
  }
  const int models = c.world.service<CarCatalogue>().size();
  for (const wayPointScript* w : c.waypoints())
    EXPECT_EQ(w->botsCount, onLoop.count(&w->gameObject()) ? models : 0) << w->gameObject().name;
}

TEST(CityRoads, PlacedTrafficStartsInItsLaneWithItsRearTriggerAndItsVisibilityTrigger) {
  City c;
  const int visibleLayer = c.world.service<Physics>().LayerIndex("VisibleTrigger");
  struct Car {
    GameObject* car;
    GameObject* waypoint;
    GameObject* trigger;
  };
  std::vector<Car> cars;
  std::set<std::vector<float>> gearboxes;
  for (carBotScript* b : c.world.FindObjectsOfType<carBotScript>()) {
    cars.push_back({&b->gameObject(), b->currentWaypointObject.get(), b->visibleTrigger.get()});
    EXPECT_TRUE(b->randomTargets);
    ASSERT_FALSE(b->gearRatio.empty());
    for (float g : b->gearRatio) EXPECT_GT(g, 0);
    gearboxes.insert(b->gearRatio);
    EXPECT_EQ(b->wColDrive.size(), 2u);
    EXPECT_TRUE(b->COM);
  }
  const size_t physical = cars.size();
  for (botWOPhysScript* b : c.world.FindObjectsOfType<botWOPhysScript>())
    cars.push_back({&b->gameObject(), b->currentWaypointObject.get(), b->visibleTrigger.get()});
  EXPECT_GE(physical, 10u);
  EXPECT_GT(cars.size(), physical) << "physics-free traffic too";
  EXPECT_GE(cars.size(), 18u);
  EXPECT_GE(gearboxes.size(), 2u) << "the traffic cars have gearboxes of their own";

  std::set<const GameObject*> triggers;
  for (const Car& car : cars) {
    SCOPED_TRACE(car.car->name);
    const Transform& t = car.car->transform();
    ASSERT_NE(car.waypoint, nullptr);
    const Vec3 ahead = t.InverseTransformPoint(car.waypoint->transform().position());
    EXPECT_GT(ahead.z, 5.0f) << "it heads for the next waypoint of its lane";
    EXPECT_LT(std::fabs(ahead.x), 0.5f);
    bool rear = false;
    for (Collider* col : car.car->GetComponentsInChildren<Collider>(true))
      if (col->gameObject().CompareTag("botTrigger") && col->isTrigger())
        rear = rear || t.InverseTransformPoint(col->transform().position()).z < -2.0f;
    EXPECT_TRUE(rear) << "a trigger at its rear that traffic behind stops for";
    ASSERT_NE(car.trigger, nullptr);
    EXPECT_TRUE(car.trigger->CompareTag("visibleTrigger"));
    EXPECT_EQ(car.trigger->layer(), visibleLayer);
    EXPECT_EQ(car.trigger->transform().parent(), nullptr) << "it stays on while its car is off";
    EXPECT_LT(Vec3::Distance(car.trigger->transform().position(), t.position()), 0.01f);
    EXPECT_TRUE(triggers.insert(car.trigger).second) << "one trigger a car";
  }
}

// The placed traffic as columns at the lights: the cars standing on a lane before a light's
// barrier, nearest first. Every placed car is in one.
struct Column {
  const trafficLightScript* light;
  std::vector<GameObject*> cars;
};

std::vector<Column> PlacedColumns(City& c, std::vector<GameObject*>& loose) {
  std::vector<Column> out;
  for (const trafficLightScript* l : c.world.FindObjectsOfType<trafficLightScript>()) out.push_back({l, {}});
  // By their visibility triggers, which stay on while their cars are off.
  std::vector<GameObject*> cars;
  for (visibleTriggerScript* v : c.world.FindObjectsOfType<visibleTriggerScript>())
    if (GameObject* car = v->car.get(); car && (car->GetComponent<carBotScript>() || car->GetComponent<botWOPhysScript>()))
      cars.push_back(car);
  for (GameObject* car : cars) {
    const Transform& t = car->transform();
    Column* in = nullptr;
    for (Column& col : out) {
      const Vec3 ahead = t.InverseTransformPoint(col.light->barrier->transform().position());
      if (ahead.z > 0 && ahead.z < 40 && std::fabs(ahead.x) < 1.0f) in = &col;
    }
    if (in)
      in->cars.push_back(car);
    else
      loose.push_back(car);
  }
  for (Column& col : out) {
    const Vec3 stop = col.light->barrier->transform().position();
    std::sort(col.cars.begin(), col.cars.end(), [&](GameObject* a, GameObject* b) {
      return Vec3::Distance(a->transform().position(), stop) < Vec3::Distance(b->transform().position(), stop);
    });
  }
  std::erase_if(out, [](const Column& col) { return col.cars.empty(); });
  return out;
}

// From the rear of `car`'s boxes to their front, along `axis` (its colliders and triggers, or a
// visibility trigger's box).
std::pair<float, float> Extent(GameObject& car, Vec3 axis) {
  float lo = 1e9f, hi = -1e9f;
  for (BoxCollider* b : car.GetComponentsInChildren<BoxCollider>(true))
    for (int k = 0; k < 8; ++k) {
      const Vec3 h = b->size() * 0.5f;
      const Vec3 corner = b->center() + Vec3{k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z};
      const float a = Vec3::Dot(b->transform().TransformPoint(corner), axis);
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
  return {lo, hi};
}

// A player leaving the square meets traffic at the lights next to the ring: short columns on the
// lanes into them, each car clear of the one in front (more than a car length between their
// middles) and with a visibility trigger of its own, not overlapping its neighbour's, so the
// camera can switch on every car of a column at once. Each heads for its own lane's waypoint and
// takes no other lane's checkpoint for its first.
TEST(CityRoads, PlacedTrafficWaitsInShortColumnsAtTheLightsEachCarSwitchableOnItsOwn) {
  City c;
  std::vector<GameObject*> loose;
  const std::vector<Column> columns = PlacedColumns(c, loose);
  EXPECT_LE(loose.size(), 2u) << "nearly every placed car waits at a light";
  size_t queued = 0, longest = 0;
  std::set<const GameObject*> junctions;
  for (const Column& col : columns) {
    SCOPED_TRACE(col.light->gameObject().name);
    queued += col.cars.size();
    longest = std::max(longest, col.cars.size());
    const Vec3 stop = col.light->barrier->transform().position();
    EXPECT_LT(Vec3::Distance(Flat(col.cars.front()->transform().position()), Flat(stop)), 8.0f)
        << "the first car stands at the light";
    for (size_t k = 1; k < col.cars.size(); ++k) {
      GameObject& front = *col.cars[k - 1];
      GameObject& back = *col.cars[k];
      SCOPED_TRACE(back.name);
      const Vec3 axis = front.transform().forward();
      EXPECT_LT(Angle(axis, back.transform().forward()), 1.0f) << "the same way";
      const Vec3 side = back.transform().InverseTransformPoint(front.transform().position());
      EXPECT_LT(std::fabs(side.x), 0.1f) << "on the same lane";
      const auto [frontLo, frontHi] = Extent(front, axis);
      const auto [backLo, backHi] = Extent(back, axis);
      EXPECT_GT(side.z, std::max(frontHi - frontLo, backHi - backLo)) << "more than a car length apart";
      EXPECT_LT(side.z, 16.0f) << "close enough to read as a queue";
      const auto* fc = front.GetComponent<carBotScript>();
      const auto* bc = back.GetComponent<carBotScript>();
      ASSERT_TRUE(fc && bc);
      const auto [frontTrigLo, frontTrigHi] = Extent(*fc->visibleTrigger, axis);
      const auto [backTrigLo, backTrigHi] = Extent(*bc->visibleTrigger, axis);
      EXPECT_GT(frontTrigLo, backTrigHi) << "visibility triggers apart: one on does not keep the other off";
      EXPECT_LT(frontTrigHi - frontTrigLo, side.z);
    }
  }
  EXPECT_GE(queued, 16u);
  EXPECT_GE(longest, 3u);
  EXPECT_GE(queued + loose.size(), 18u);
  for (carBotScript* b : c.world.FindObjectsOfType<carBotScript>()) EXPECT_FALSE(b->firstRotation) << b->gameObject().name;
  for (botWOPhysScript* b : c.world.FindObjectsOfType<botWOPhysScript>()) EXPECT_FALSE(b->firstRotation) << b->gameObject().name;
}

// Switched on where they stand, the columns whose light starts red wait behind each other and
// at the light, and go once it turns green.
TEST(CityRoads, TheColumnsAtARedLightWaitBehindEachOtherAndGoAtGreen) {
  City c;
  c.Find("cameraTrigger").SetActive(false);  // the test switches the cars on itself
  c.Frame();
  std::vector<GameObject*> loose;
  std::vector<Column> red;
  for (Column& col : PlacedColumns(c, loose))
    if (col.light->lightStatus == 2 && col.cars.size() >= 2) red.push_back(col);
  ASSERT_GE(red.size(), 2u);
  std::map<GameObject*, Vec3> start;
  for (const Column& col : red)
    for (GameObject* car : col.cars) {
      car->GetComponent<carBotScript>()->visibleTrigger->GetComponent<visibleTriggerScript>()->activateCar(true);
      ASSERT_TRUE(car->activeSelf()) << car->name;
      start[car] = car->transform().position();
    }
  c.Simulate(8);
  for (const Column& col : red) {
    SCOPED_TRACE(col.light->gameObject().name);
    EXPECT_EQ(col.light->lightStatus, 2) << "still red";
    for (GameObject* car : col.cars) {
      EXPECT_LT(Vec3::Distance(Flat(car->transform().position()), Flat(start[car])), 1.5f) << car->name << " waits";
      EXPECT_TRUE(car->GetComponent<carBotScript>()->isObstacle) << car->name << " sees the light or the car in front";
    }
  }
  ASSERT_GE(c.StepUntil([&] { return red.front().light->lightStatus == 0; }, 10), 0) << "green";
  c.Simulate(5);
  for (const Column& col : red) {
    SCOPED_TRACE(col.light->gameObject().name);
    GameObject* first = col.cars.front();
    EXPECT_GT(Vec3::Distance(Flat(first->transform().position()), Flat(start[first])), 10.0f) << first->name << " went at green";
  }
}

TEST(CityRoads, TheCameraCarriesItsTriggerAndTheHidingVolumeHoldsTheWholeRoadGraph) {
  City c;
  Physics& physics = c.world.service<Physics>();
  const int cameraLayer = physics.LayerIndex("CameraTrigger");
  int onCamera = 0;
  for (Collider* col : c.Find("Camera").GetComponentsInChildren<Collider>(true))
    if (col->isTrigger() && col->gameObject().layer() == cameraLayer && col->attachedRigidbody()) ++onCamera;
  EXPECT_EQ(onCamera, 1);

  const auto& bounds = *c.Find("cityBounds").GetComponent<BoxCollider>();
  EXPECT_TRUE(bounds.isTrigger());
  EXPECT_EQ(bounds.gameObject().layer(), cameraLayer) << "the layer visibility triggers meet";
  const Vec3 lo = bounds.center() - bounds.size() * 0.5f, hi = bounds.center() + bounds.size() * 0.5f;
  for (const wayPointScript* w : c.waypoints()) {
    const Vec3 p = w->transform().position() + Vec3{0, 1, 0};
    EXPECT_TRUE(p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z)
        << w->gameObject().name;
  }
}

TEST(CityRoads, EachOfTheSquaresWallsHasAGateOntoTheRingStreet) {
  City c;
  c.Frame();
  Physics& physics = c.world.service<Physics>();
  const Vec3 out[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
  for (Vec3 d : out) {
    const Vec3 side{d.z, 0, -d.x};
    // From 36 m out to 48 m out at bumper height: through the gate in the middle, into the
    // wall 10 m beside it.
    auto solid = [&](Vec3 from) { return physics.Raycast(from, d, 12, physics.LookAheadMask(), QueryTriggers::Ignore); };
    auto hit = solid(d * 36.0f + Vec3{0, 0.5f, 0});
    EXPECT_FALSE(hit) << d.x << "," << d.z << " " << (hit ? hit->collider->gameObject().name : "");
    EXPECT_TRUE(solid(d * 36.0f + side * 10.0f + Vec3{0, 0.5f, 0})) << d.x << "," << d.z;
  }
}

// Every street runs on to the paving's edge; a car driving straight on must meet a wall there,
// not fall off the city. Cast outward along each street's lanes from 10 m before its end.
TEST(CityRoads, EveryStreetEndsInAWallAtThePavingsEdge) {
  City c;
  c.Frame();
  Physics& physics = c.world.service<Physics>();
  const float lines[] = {-290, -210, -130, -50, 50, 130, 210, 290};
  const float end = 294 - 10;
  for (float line : lines)
    for (float lane : {-2.0f, 2.0f})
      for (Vec3 d : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}}) {
        const Vec3 across{d.z, 0, d.x};
        const Vec3 from = d * end + across * (line + lane) + Vec3{0, 0.5f, 0};
        auto hit = physics.Raycast(from, d, 20, physics.LookAheadMask(), QueryTriggers::Ignore);
        ASSERT_TRUE(hit) << "street " << line << " lane " << lane << " towards " << d.x << "," << d.z;
        EXPECT_LT(hit->distance, 17.0f) << hit->collider->gameObject().name;
      }
}

}  // namespace
}  // namespace dw

namespace dw {
namespace {

// The M map shows every street and block of the city from its height, and the driving view
// sees from one corner of the city to the other.
TEST(CityRoads, TheMapShowsTheWholeCityAndTheDrivingViewSeesAcrossIt) {
  City c;
  const Camera& map = *c.Find("mapCamera").GetComponent<Camera>();
  const Vec3 eye = map.transform().position();
  float reach = 0, across = 0;
  for (const BoxCollider* b : c.world.FindObjectsOfType<BoxCollider>()) {
    if (b->gameObject().name.rfind("building", 0) != 0) continue;
    const Vec3 p = b->transform().position();
    reach = std::max({reach, std::fabs(p.x), std::fabs(p.z)});
    across = std::max(across, Vec3::Distance(eye, p));
  }
  ASSERT_GT(reach, 250.0f) << "buildings out to the city's edge";
  EXPECT_GE(map.orthographicSize, reach);
  EXPECT_GE(map.farClipPlane, across) << "the corner blocks are drawn";
  EXPECT_GE(c.Find("Camera").GetComponent<Camera>()->farClipPlane, 2 * reach * std::sqrt(2.0f));
}

}  // namespace
}  // namespace dw
