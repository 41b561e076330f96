// The whole vehicle package against Bullet's own ray-cast vehicle: the same number of cars on
// the same arena (an 8,000-triangle floor inside four walls), each lapping a 14 m square of
// four waypoints at up to 30 km/h with the same seven sensor rays (cast on alternate steps)
// and the same steering and speed rules. Ours are the package car template with CarController
// and AICarController on WheelColliders, run by World::Frame (every hook, the physics step,
// the wheel poses); Bullet's are btRaycastVehicles driven by the same rules written straight
// against btDynamicsWorld, whose wheel rays skip the car's own body as ours do. The two sides
// step in turn in one loop. One iteration is one fixed step of 0.02 s of each.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchArena.h"
#include "Paired.h"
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
    std::unique_ptr<bench::OwnBodySkippingRaycaster> raycaster;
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
      c.raycaster = std::make_unique<bench::OwnBodySkippingRaycaster>(world, *c.body);
      c.vehicle = std::make_unique<btRaycastVehicle>(tuning, c.body.get(), c.raycaster.get());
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
    // The AI's speed rule: slower into the corner ahead (the squares' corners are 90 degrees)
    // once within two seconds of it, and for the aim off the nose and things seen ahead.
    const float lookahead = std::fmax(10.0f, kmh / 3.6f * 2);
    const float near = std::fmax(0.0f, std::fmin(1.0f, 1 - (to.length() - 5) / lookahead));
    const float turn = std::fmax(90 * near, std::fabs(bearing)) / 90;
    float target = kTopSpeed * (1 - 0.5f * turn);
    if (turn > 1) target *= std::fmax(0.5f, 1 / turn);
    target *= 1 - 0.6f * std::fmax(c.seen[0], std::fmax(c.seen[1], c.seen[2]));
    target = std::fmax(target, std::fmin(kTopSpeed, 8.0f));
    const float gas = std::fmax(0.0f, std::fmin(1.0f, (target - kmh) / 4));
    const float brake = target - kmh < -2 && kmh > 5 ? std::fmin(1.0f, (kmh - target) / 10) : 0.0f;
    for (int k = 2; k < 4; ++k) c.vehicle->applyEngineForce(4000 * gas, k);
    for (int k = 0; k < 4; ++k) c.vehicle->setBrake(brake * 2500 / kRadius * kDt, k);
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

void BM_PackageAgainstBulletPaired(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  PackageArena ours(count);
  BulletArena theirs(count);
  bench::RunPaired(state, ours, theirs, 250, "vehicle package, " + std::to_string(count) +
                   " AI cars / btRaycastVehicle, same driver", "km/h", 0.9);
}
BENCHMARK(BM_PackageAgainstBulletPaired)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
}  // namespace dw
