// The whole vehicle package against Bullet's own ray-cast vehicle: the same number of cars on
// the same arena (an 8,000-triangle floor inside four walls), each lapping a 14 m square of
// four waypoints at up to 30 km/h with the same seven sensor rays (cast on alternate steps)
// and the same steering and speed rules. Ours are the package car template with CarController
// and AICarController on WheelColliders, run by World::Frame (every hook, the physics step,
// the wheel poses); Bullet's are btRaycastVehicles driven by the same rules written straight
// against btDynamicsWorld. One iteration is one fixed step of 0.02 s.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchArena.h"
#include "Ratios.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"
#include "platform/scenes/SceneManager.h"
#include "platform/vehicles/AICarController.h"
#include "platform/vehicles/AIWaypointContainer.h"
#include "platform/vehicles/CarController.h"

namespace dw {
namespace {

constexpr float kLoop = 7;                     // m, half the side of each car's square
constexpr float kTopSpeed = 30;                // km/h
constexpr float kMass = 1500;                  // kg
constexpr float kRadius = 0.36f;               // m

using bench::kDt;

// Each car's square, 20 m from the next one's centre: corners in driving order, and the car
// starting on the first side facing the first corner.
Vec3 Centre(int i) { return {-90.0f + 20.0f * (i % 10), 0, -40.0f + 20.0f * (i / 10)}; }
Vec3 Corner(int i, int k) {
  const float dx[4] = {kLoop, -kLoop, -kLoop, kLoop}, dz[4] = {kLoop, kLoop, -kLoop, -kLoop};
  return Centre(i) + Vec3{dx[k], 0, dz[k]};
}
Vec3 StartAt(int i) { return Centre(i) + Vec3{kLoop, 0.1f, -kLoop + 3}; }
const Vec3 kWheelAt[4] = {{-0.775f, 0, 1.3f}, {0.775f, 0, 1.3f}, {-0.775f, 0, -1.3f}, {0.775f, 0, -1.3f}};

// ---- the package --------------------------------------------------------------------------

struct PackageArena {
  World world;
  std::vector<CarController*> cars;

  explicit PackageArena(int count) {
    bench::BuildArena(world);
    auto& scenes = world.service<SceneManager>();
    for (int i = 0; i < count; ++i) {
      GameObject& path = world.CreateObject("path");
      auto& loop = path.AddComponent<AIWaypointContainer>();
      for (int k = 0; k < 4; ++k) world.CreateObject("corner", &path.transform()).transform().SetPosition(Corner(i, k));
      GameObject& car = scenes.InstantiateOrThrow("packageCar", StartAt(i), Quat::Identity());
      auto& ai = car.AddComponent<AICarController>();
      ai.waypointsContainer = &loop;
      ai.maximumSpeed = kTopSpeed;
      cars.push_back(car.GetComponent<CarController>());
    }
  }
  void Step() { world.Frame(kDt); }
  float MeanSpeed() const {
    float s = 0;
    for (const CarController* c : cars) s += c->speed;
    return s / cars.size();
  }
};

// ---- Bullet's, with the same driver -------------------------------------------------------

struct BulletArena : bench::BulletArenaWorld {
  struct Car {
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btRaycastVehicle> vehicle;
    int index = 0, corner = 0;
    float seen[7] = {};
    float steer = 0;
  };
  std::vector<Car> cars;
  long step = 0;

  explicit BulletArena(int count) {
    // The package car's body box (1.8 x 0.9 x 4.2 m, its centre 0.75 m up), about a centre of
    // mass 0.45 m up as the car controller sets it.
    auto box = std::make_unique<btBoxShape>(btVector3(0.9f, 0.45f, 2.1f));
    auto compound = std::make_unique<btCompoundShape>();
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, -0.1f)), box.get());
    btVector3 inertia;
    compound->calculateLocalInertia(kMass, inertia);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 50000 / kMass;  // Bullet's spring is per kilogram of chassis
    tuning.m_suspensionDamping = 4500 / kMass;
    tuning.m_suspensionCompression = 4500 / kMass;
    tuning.m_maxSuspensionTravelCm = 30;
    tuning.m_frictionSlip = 1.0f;
    cars.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      Car& c = cars[static_cast<size_t>(i)];
      c.index = i;
      Vec3 s = StartAt(i) + Vec3{0, 0.45f, 0.1f};  // the body's origin is its centre of mass
      btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, compound.get(), inertia);
      c.body = std::make_unique<btRigidBody>(info);
      c.body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(s.x, s.y, s.z)));
      c.body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(c.body.get());
      c.vehicle = std::make_unique<btRaycastVehicle>(tuning, c.body.get(), &raycaster);
      c.vehicle->setCoordinateSystem(0, 1, 2);
      for (int k = 0; k < 4; ++k) {
        Vec3 at = kWheelAt[k] + Vec3{0, -0.01f, -0.1f};
        btWheelInfo& w = c.vehicle->addWheel(btVector3(at.x, at.y, at.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                             0.3f, kRadius, tuning, k < 2);
        w.m_maxSuspensionForce = 30000;
      }
      world.addAction(c.vehicle.get());
    }
    shapes.push_back(std::move(box));
    shapes.push_back(std::move(compound));
  }
  ~BulletArena() {
    for (auto& c : cars) {
      world.removeAction(c.vehicle.get());
      world.removeRigidBody(c.body.get());
    }
  }

  // The AI's rules, short: seven level rays from the nose (on alternate steps), steer for the
  // corner with a push from what the rays see, gas to the speed limit.
  void Drive(Car& c) {
    const btTransform& t = c.body->getWorldTransform();
    const btVector3 pos = t.getOrigin(), fwd = t.getBasis().getColumn(2), right = t.getBasis().getColumn(0);
    const float kmh = c.vehicle->getCurrentSpeedKmHour();
    const float angles[7] = {0, -8, 8, -30, 30, -90, 90}, lengths[7] = {10, 20, 20, 10, 10, 3, 3};
    for (int r = 0; r < 7; ++r) {
      if ((step + r) % 2 != 0) continue;
      const float a = angles[r] * SIMD_PI / 180;
      const btVector3 dir = fwd * std::cos(a) + right * std::sin(a);
      const btVector3 from = r < 5 ? pos + fwd * 2.1f + btVector3(0, 0.15f, 0) : pos + btVector3(0, 0.15f, 0);
      btCollisionWorld::ClosestRayResultCallback hit(from, from + dir * lengths[r]);
      world.rayTest(from, from + dir * lengths[r], hit);
      c.seen[r] = hit.hasHit() && hit.m_collisionObject != c.body.get() ? 1 - hit.m_closestHitFraction : 0;
    }
    Vec3 aim = Corner(c.index, c.corner);
    btVector3 to(aim.x - pos.x(), 0, aim.z - pos.z());
    if (to.length() < 5) c.corner = (c.corner + 1) % 4;
    const float bearing = std::atan2(to.dot(right), to.dot(fwd)) * 180 / SIMD_PI;
    const float limit = 35 - 25 * std::fmin(1.0f, kmh / 120);
    float steer = std::fmax(-1.0f, std::fmin(1.0f, bearing / limit));
    steer += 0.5f * ((c.seen[1] + c.seen[3] + 0.5f * c.seen[5]) - (c.seen[2] + c.seen[4] + 0.5f * c.seen[6]));
    steer = std::fmax(-1.0f, std::fmin(1.0f, steer));
    c.steer += std::fmax(-2.5f * kDt, std::fmin(2.5f * kDt, steer - c.steer));
    const float gas = std::fmax(0.0f, std::fmin(1.0f, (kTopSpeed * (1 - 0.5f * std::fabs(bearing) / 90) - kmh) / 4));
    for (int k = 2; k < 4; ++k) c.vehicle->applyEngineForce(4000 * gas, k);
    for (int k = 0; k < 2; ++k) c.vehicle->setSteeringValue(c.steer * limit * SIMD_PI / 180, k);
  }
  void Step() {
    ++step;
    for (Car& c : cars) Drive(c);
    world.stepSimulation(kDt, 0);
  }
  float MeanSpeed() const {
    float s = 0;
    for (const Car& c : cars) s += std::fabs(c.vehicle->getCurrentSpeedKmHour());
    return s / cars.size();
  }
};

template <class Arena>
void RunCars(benchmark::State& state, const char* label) {
  const int count = static_cast<int>(state.range(0));
  Arena arena(count);
  for (int i = 0; i < 250; ++i) arena.Step();  // settled on the springs and going round
  auto start = std::chrono::steady_clock::now();
  int64_t steps = 0;
  for (auto _ : state) {
    arena.Step();
    ++steps;
  }
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / steps;
  if (arena.MeanSpeed() < 0.3f * kTopSpeed) state.SkipWithError("the cars are not driving");
  state.counters["cars"] = count;
  state.counters["km/h"] = arena.MeanSpeed();
  bench::ReportFigure(std::string(label) + ", " + std::to_string(count) + " cars, per fixed step", us, "us");
}

// Both arenas in one loop, a step of each in turn, so a busy machine slows both alike: the
// ratio printed as a figure is the steadier one.
void BM_PackageAgainstBulletPaired(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  PackageArena ours(count);
  BulletArena theirs(count);
  for (int i = 0; i < 250; ++i) {
    ours.Step();
    theirs.Step();
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTime{}, theirsTime{};
  for (auto _ : state) {
    auto a = Clock::now();
    ours.Step();
    auto b = Clock::now();
    theirs.Step();
    auto c = Clock::now();
    oursTime += b - a;
    theirsTime += c - b;
  }
  const double ratio = std::chrono::duration<double>(oursTime) / std::chrono::duration<double>(theirsTime);
  state.counters["ratio"] = ratio;
  bench::ReportFigure("vehicle package / btRaycastVehicle, stepped in turn, " + std::to_string(count) + " cars", ratio,
                      "(goal <= 1.2)");
}
BENCHMARK(BM_PackageAgainstBulletPaired)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_PackageCars(benchmark::State& state) { RunCars<PackageArena>(state, "vehicle package (AI-driven)"); }
void BM_BulletVehicleCars(benchmark::State& state) { RunCars<BulletArena>(state, "btRaycastVehicle, same driver"); }
BENCHMARK(BM_PackageCars)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK(BM_BulletVehicleCars)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

const bool kRatios =
    bench::AddRatio("vehicle package step, 5 AI cars / btRaycastVehicle", "BM_PackageCars/5/min_time:0.300",
                    "BM_BulletVehicleCars/5/min_time:0.300", 1.2) &&
    bench::AddRatio("vehicle package step, 50 AI cars / btRaycastVehicle", "BM_PackageCars/50/min_time:0.300",
                    "BM_BulletVehicleCars/50/min_time:0.300", 1.2);

}  // namespace
}  // namespace dw
