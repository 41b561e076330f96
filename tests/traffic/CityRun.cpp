/*
 * Runs the derbytrack1 city for a stretch of simulated time and measures how its cars fare: how
 * deep their bodies sink into each other, how long traffic stalls, and whether objects and heap
 * grow. The constructor loads the scene, steps it once and collects the cars into a list that is
 * not refreshed later. Run then repeats three steps in a fixed order: Tour may move the player's
 * car, Frame advances the world, Check measures the result. The findings gather in summary, which
 * Run completes with end figures and a pose hash, and Describe turns into one line of text.
 */
#include "traffic/CityRun.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "PoseHash.h"
#include "game/CarCatalogue.h"
#include "game/PrefKeys.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"
#include "play/mainSceneScript.h"
#include "traffic/wayPointScript.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/AICarController.h"
#include "platform/vehicles/AIWaypointContainer.h"
#include "platform/vehicles/CarController.h"
#include "traffic/botWOPhysScript.h"
#include "traffic/carBotScript.h"
#include "vehicle/destroySkidmark.h"

namespace dw::test {

namespace {

// Bytes handed out by malloc and not yet freed, which is not the same as the memory the process
// holds. mallinfo2 belongs to glibc, so this needs that library.
size_t HeapInUse() { return mallinfo2().uordblks; }

// Skid marks come from pools that fill as cars slide (at most SkidMarks::poolSize strips a
// car) and are counted apart.
size_t ObjectsBesidesSkidMarks(const World& world) {
  size_t n = 0;
  for (GameObject* g : world.objects()) n += g->GetComponentInParent<destroySkidmark>() ? 0 : 1;
  return n;
}

// A box turned freely in world space. half[i], read through Component, is the extent along
// axes[i], so the two must keep the same order.
struct Box {
  Vec3 centre;
  Vec3 axes[3];
  Vec3 half;
};

// The collider's size is local, so the scale is multiplied in here. fabs keeps the extents
// positive under a mirroring scale: size 2 at scale -1.5 gives 3 / 2 = 1.5.
Box WorldBox(const BoxCollider& c) {
  const Transform& t = c.transform();
  const Vec3 s = t.lossyScale();
  Box b;
  b.centre = t.TransformPoint(c.center());
  b.axes[0] = t.right();
  b.axes[1] = t.up();
  b.axes[2] = t.forward();
  b.half = {std::fabs(c.size().x * s.x) / 2, std::fabs(c.size().y * s.y) / 2, std::fabs(c.size().z * s.z) / 2};
  return b;
}

float Component(Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

}  // namespace

// Returns 0 for boxes that are apart or just touch, otherwise the smallest depth. Two upright
// cubes of half size 1 with centres 1.5 apart along x give 1 + 1 - 1.5 = 0.5 on x and 2 on y and
// z, so the result is 0.5. The axes passed in must have unit length for this to be a distance.
float BoxOverlap(Vec3 ca, const Vec3 (&axesA)[3], Vec3 halfA, Vec3 cb, const Vec3 (&axesB)[3], Vec3 halfB) {
  // Separating axes: the six face normals and the nine edge cross products. The boxes overlap
  // by the least depth over all axes; any axis with a gap separates them.
  Vec3 axes[15];
  int n = 0;
  for (const Vec3& a : axesA) axes[n++] = a;
  for (const Vec3& b : axesB) axes[n++] = b;
  for (const Vec3& a : axesA)
    for (const Vec3& b : axesB) {
      const Vec3 c = Vec3::Cross(a, b);
      if (c.SqrMagnitude() > 1e-6f) axes[n++] = c.Normalized();  // parallel edges add nothing
    }
  const Vec3 d = cb - ca;
  float depth = std::numeric_limits<float>::infinity();
  for (int k = 0; k < n; ++k) {
    const Vec3 l = axes[k];
    // Half the length of each box's shadow on l. The boxes overlap along l only while the centres
    // are closer together there than ra + rb.
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += Component(halfA, i) * std::fabs(Vec3::Dot(axesA[i], l));
      rb += Component(halfB, i) * std::fabs(Vec3::Dot(axesB[i], l));
    }
    const float o = ra + rb - std::fabs(Vec3::Dot(d, l));
    if (o <= 0) return 0;
    depth = std::min(depth, o);
  }
  return depth;
}

// The order matters: the seed and the chosen car are in place before the scene loads and takes its
// first step, and Collect comes last because it can only find cars that already exist.
CityRun::CityRun(uint64_t seed) {
  world.random().Seed(seed);
  world.service<Prefs>().SetInt(keys::kCarIndex, world.service<CarCatalogue>().IndexOf("carJeep6Prefab"));
  scenes.LoadSceneNow("derbytrack1");
  Frame();  // the scene script spawns the player's car, the AI loop its cars
  Collect();
}

// Called before every step, but acts only once per kTourStop of world time.
void CityRun::Tour() {
  const float now = static_cast<float>(world.time().time);
  if (now < nextStop_) return;
  nextStop_ = now + kTourStop;
  // Beside the next traffic car in turn, on the pavement a little behind it, facing its way.
  std::vector<const Car*> traffic;
  for (const Car& c : cars_)
    if (c.traffic) traffic.push_back(&c);
  if (traffic.empty()) return;
  // The stop number, wrapped round the list, picks the car: if kTourStop were 10 s, then at 41 s
  // with 3 traffic cars it is 4 % 3 = 1, the second one.
  const Transform& t = traffic[static_cast<size_t>(now / kTourStop) % traffic.size()]->object->transform();
  // Only the yaw is taken over, so the player's car is set down level even if the traffic car is
  // tilted.
  const Quat heading = Quat::Euler(0, t.eulerAngles().y, 0);
  GameObject* car = world.FindObjectsOfType<mainSceneScript>().front()->run().playerCar.get();
  car->transform().SetPositionAndRotation(t.position() + heading * Vec3{4.5f, 0.3f, -8}, heading);
  // Without this the car would carry its old speed and spin to the new place.
  if (auto* body = car->GetComponent<Rigidbody>()) {
    body->SetVelocity({});
    body->SetAngularVelocity({});
  }
}

void CityRun::Collect() {
  for (GameObject* g : world.objects()) {
    if (g->transform().parent() || !g->GetComponent<Rigidbody>()) continue;
    // Cars of the AI loop count as traffic but not as road graph, which later decides under which
    // heading Check files an overlap.
    const bool roadGraph = g->GetComponent<carBotScript>() || g->GetComponent<botWOPhysScript>();
    const bool traffic = roadGraph || g->GetComponent<AICarController>();
    if (!traffic && !g->GetComponent<CarController>()) continue;
    Car car{g, traffic, roadGraph, {}};
    for (BoxCollider* b : g->GetComponentsInChildren<BoxCollider>(true)) {
      // Triggers may reach beyond the bodywork and would be measured as collisions.
      if (b->isTrigger()) continue;
      car.boxes.push_back(b);
      const Box w = WorldBox(*b);
      // Radius of a sphere round the car's position that holds each solid box whichever way the
      // car turns: distance to the box's centre plus its half diagonal. A box 1 m off with half
      // extents 1, 0.5 and 2 needs 1 + 2.29 = 3.29.
      car.radius = std::max(car.radius, Vec3::Distance(w.centre, g->transform().position()) + w.half.Magnitude());
    }
    if (car.boxes.empty()) continue;
    cars_.push_back(car);
  }
  summary.cars = static_cast<int>(cars_.size());
  summary.trafficCars = static_cast<int>(std::count_if(cars_.begin(), cars_.end(), [](const Car& c) { return c.traffic; }));
}

void CityRun::Run(float seconds) {
  const float dt = world.time().fixedDeltaTime;
  // Rounded, not cut off, so a quotient that lands just under a whole number does not lose a step.
  const int steps = static_cast<int>(std::lround(seconds / dt));
  for (int i = 0; i < steps; ++i) {
    Tour();
    Frame(dt);
    Check();
    const float now = static_cast<float>(world.time().time);
    // A count of 0 means the sample has not been taken yet, so it is taken once, at the first step
    // from 60 s on. A shorter run leaves it unset.
    if (summary.objectsAtOneMinute == 0 && now >= 60) {
      summary.objectsAtOneMinute = ObjectsBesidesSkidMarks(world);
      summary.heapAtOneMinute = HeapInUse();
    }
  }
  summary.seconds = static_cast<float>(world.time().time);
  summary.objectsAtEnd = ObjectsBesidesSkidMarks(world);
  summary.heapAtEnd = HeapInUse();
  PoseHash hash;
  for (const Car& c : cars_) {
    const Vec3 p = c.object->transform().position();
    const Quat q = c.object->transform().rotation();
    for (float v : {p.x, p.y, p.z}) hash.Add(v, 1000);
    for (float v : {q.x, q.y, q.z, q.w}) hash.Add(v, 1000);
  }
  summary.stateHash = hash.h;
}

// Runs once per step, in two passes: first the progress of the traffic cars that are on, then the
// overlap of each pair of active cars.
void CityRun::Check() {
  const float now = static_cast<float>(world.time().time);
  ++step_;
  int active = 0;
  for (Car& c : cars_) {
    if (!c.traffic) continue;
    if (!c.object->activeInHierarchy()) {
      c.since = now;  // a car switched off is not stuck
      continue;
    }
    ++active;
    bool moved = false, blocked = false;
    if (auto* b = c.object->GetComponent<carBotScript>()) {
      moved = b->currentWaypointObject.get() != c.heading;
      c.heading = b->currentWaypointObject.get();
      blocked = b->isObstacle;
    } else if (auto* w = c.object->GetComponent<botWOPhysScript>()) {
      // No obstacle flag is read for this kind, so any wait counts towards its stall.
      moved = w->currentWaypointObject.get() != c.heading;
      c.heading = w->currentWaypointObject.get();
    } else if (auto* ai = c.object->GetComponent<AICarController>()) {
      moved = ai->currentWaypoint != c.aiWaypoint;
      c.aiWaypoint = ai->currentWaypoint;
      blocked = ai->obstacleAhead;
    }
    if (moved) ++summary.waypointsReached;
    // A new waypoint or an obstacle restarts the clock. A car that last did so at 12 s and has had
    // a clear way since stands at a stall of 8 s at 20 s.
    if (moved || blocked) {
      c.since = now;
    } else if (now - c.since > summary.worstStall) {
      summary.worstStall = now - c.since;
      summary.worstStallAt = c.object->name + " at " + std::to_string(now) + " s";
    }
  }
  summary.mostActiveTraffic = std::max(summary.mostActiveTraffic, active);

  for (size_t i = 0; i < cars_.size(); ++i) {
    const Car& a = cars_[i];
    if (!a.object->activeInHierarchy()) continue;
    const Vec3 pa = a.object->transform().position();
    // Starting at i + 1 visits each pair once and never tests a car against itself.
    for (size_t j = i + 1; j < cars_.size(); ++j) {
      const Car& b = cars_[j];
      if (!b.object->activeInHierarchy()) continue;
      // Cars whose spheres do not meet cannot have touching boxes, which spares the costly box
      // test for distant pairs.
      if (Vec3::Distance(pa, b.object->transform().position()) > a.radius + b.radius) continue;
      for (BoxCollider* ba : a.boxes) {
        if (!ba->isActiveAndEnabled()) continue;
        const Box x = WorldBox(*ba);
        for (BoxCollider* bb : b.boxes) {
          if (!bb->isActiveAndEnabled()) continue;
          const Box y = WorldBox(*bb);
          const float o = BoxOverlap(x.centre, x.axes, x.half, y.centre, y.axes, y.half);
          // What the contacts leave of it after a few steps: an impact sinks in for the step
          // it lands in and is pushed out over the next few, a car driving into or through
          // another stays in.
          auto& last = overlaps_[{ba, bb}];
          last[static_cast<size_t>(step_ % kSettleSteps)] = o;
          // The smallest of the stored depths is what persisted: 0.2, 0.1, 0 keeps 0, while 0.2,
          // 0.15, 0.18 keeps 0.15.
          const float kept = *std::min_element(last.begin(), last.end());
          const bool traffic = a.roadGraph && b.roadGraph;
          float& worst = traffic ? summary.worstOverlap : summary.worstOtherOverlap;
          if (kept > worst) {
            worst = kept;
            (traffic ? summary.worstOverlapAt : summary.worstOtherOverlapAt) =
                a.object->name + " and " + b.object->name + " at " + std::to_string(now) + " s";
          }
          // Takes the raw depth of this step, so brief impacts show up here even when kept stays
          // 0.
          summary.worstImpact = std::max(summary.worstImpact, o);
        }
      }
    }
  }
}

std::string CitySummary::Describe() const {
  // snprintf cuts the text off at the buffer's size, so longer wording or car names may need a
  // larger one. The 0.1 s in the text is fixed wording and does not follow kSettleSteps.
  char buf[768];
  std::snprintf(buf, sizeof buf,
                "city run of %.0f s: %d cars (%d traffic); deepest overlap of two road-graph traffic bodies kept for 0.1 s "
                "%.3f m (%s), where an AI loop's, the player's or a derby car is one of the two %.3f m (%s), in the step "
                "of an impact %.3f m; longest an active "
                "traffic car with a clear way went without a new waypoint %.1f s (%s); %d waypoints reached; at most %d "
                "traffic cars on at once; objects besides skid marks %zu after a minute, %zu at the end; heap %.1f MB after a minute, "
                "%.1f MB at the end; state hash %016llx",
                seconds, cars, trafficCars, worstOverlap, worstOverlapAt.c_str(), worstOtherOverlap,
                worstOtherOverlapAt.c_str(), worstImpact, worstStall, worstStallAt.c_str(),
                waypointsReached, mostActiveTraffic, objectsAtOneMinute, objectsAtEnd, heapAtOneMinute / 1e6,
                heapAtEnd / 1e6, static_cast<unsigned long long>(stateHash));
  return buf;
}

}  // namespace dw::test
