// Our ray-cast wheels against Bullet's own ray-cast vehicle: the same cars (1,500 kg, four
// wheels, a box body) driving circles on the same 8,000-triangle arena floor inside four
// walls, in worlds side by side. One iteration is one fixed step of 0.02 s of the whole world
// (for ours everything Physics::FixedStep does: moved transforms, wheels, Bullet's step,
// contact events and poses written back); the car inputs are set every step on both sides.
// Bullet's wheel rays skip the car's own body, as ours do, and the two sides step in turn.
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
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"

namespace dw {
namespace {

constexpr float kMass = 1500;          // kg
constexpr float kRadius = 0.35f;       // m
constexpr float kSpeed = 5;            // m/s, each car's cruise
constexpr float kSteer = 20;           // degrees: circles of about 7 m, at 0.35 g

using bench::kDt;

// Cars on a grid, 20 m apart: each circle stays clear of the others and of the walls.
Vec3 Start(int i) { return {-100.0f + 20.0f * (i % 10), 0.45f, -40.0f + 20.0f * (i / 10)}; }

const Vec3 kWheelAt[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};

float Throttle(float speed) { return std::fmax(-1.0f, std::fmin(1.0f, (kSpeed - speed) * 0.5f)); }

// ---- ours ------------------------------------------------------------------------------------

struct OurArena {
  World world;
  Physics& physics = world.service<Physics>();
  struct Car {
    Rigidbody* body;
    WheelCollider* wheels[4];
  };
  std::vector<Car> cars;

  explicit OurArena(int count) {
    bench::BuildArena(world);
    for (int i = 0; i < count; ++i) {
      GameObject& g = world.CreateObject("car");
      g.transform().SetPosition(Start(i));
      Car c;
      c.body = &g.AddComponent<Rigidbody>();
      c.body->SetMass(kMass);
      auto& box = g.AddComponent<BoxCollider>();
      box.SetCenter({0, 0.25f, 0});
      box.SetSize({1.7f, 0.5f, 4.0f});
      for (int k = 0; k < 4; ++k) {
        GameObject& wg = world.CreateObject("wheel", &g.transform());
        wg.transform().SetLocalPosition(kWheelAt[k]);
        WheelCollider& w = wg.AddComponent<WheelCollider>();
        w.radius = kRadius;
        w.suspensionDistance = 0.2f;
        w.suspensionSpring = {50000, 4500, 0.5f};
        c.wheels[k] = &w;
      }
      cars.push_back(c);
    }
  }
  void Step() {
    for (Car& c : cars) {
      float torque = 600 * Throttle(Vec3::Dot(c.body->velocity(), c.body->rotation() * Vec3::Forward()));
      for (int k = 0; k < 4; ++k) {
        c.wheels[k]->motorTorque = torque;
        c.wheels[k]->steerAngle = k < 2 ? kSteer : 0;
      }
    }
    physics.FixedStep(kDt);
  }
  float MeanSpeed() const {
    float s = 0;
    for (const Car& c : cars) s += c.body->velocity().Magnitude();
    return s / cars.size();
  }
};

// ---- Bullet's --------------------------------------------------------------------------------

struct BulletArena : bench::BulletArenaWorld {
  std::vector<std::unique_ptr<btRigidBody>> chassis;
  std::vector<std::unique_ptr<bench::OwnBodySkippingRaycaster>> raycasters;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

  explicit BulletArena(int count) {
    auto box = std::make_unique<btBoxShape>(btVector3(0.85f, 0.25f, 2.0f));
    auto compound = std::make_unique<btCompoundShape>();
    compound->addChildShape(btTransform::getIdentity(), box.get());
    btVector3 inertia;
    compound->calculateLocalInertia(kMass, inertia);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 50000 / kMass;  // Bullet's spring is per kilogram of chassis
    tuning.m_suspensionDamping = 4500 / kMass;
    tuning.m_suspensionCompression = 4500 / kMass;
    tuning.m_maxSuspensionTravelCm = 20;
    tuning.m_frictionSlip = 1.0f;
    for (int i = 0; i < count; ++i) {
      Vec3 s = Start(i) + Vec3{0, 0.25f, 0};  // the body's origin is its centre of mass
      btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, compound.get(), inertia);
      auto body = std::make_unique<btRigidBody>(info);
      body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(s.x, s.y, s.z)));
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get());
      raycasters.push_back(std::make_unique<bench::OwnBodySkippingRaycaster>(world, *body));
      auto v = std::make_unique<btRaycastVehicle>(tuning, body.get(), raycasters.back().get());
      v->setCoordinateSystem(0, 1, 2);
      for (int k = 0; k < 4; ++k) {
        // Mounted just inside the body: a ray from its very surface would meet the body itself.
        Vec3 at = kWheelAt[k] - Vec3{0, 0.2f, 0};
        btWheelInfo& w = v->addWheel(btVector3(at.x, at.y, at.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f,
                                     kRadius, tuning, k < 2);
        w.m_maxSuspensionForce = 30000;
      }
      world.addAction(v.get());
      chassis.push_back(std::move(body));
      vehicles.push_back(std::move(v));
    }
    shapes.push_back(std::move(box));
    shapes.push_back(std::move(compound));
  }
  ~BulletArena() {
    for (auto& v : vehicles) world.removeAction(v.get());
    for (auto& b : chassis) world.removeRigidBody(b.get());
  }
  void Step() {
    for (auto& v : vehicles) {
      float force = 600 / kRadius * Throttle(v->getCurrentSpeedKmHour() / 3.6f);
      for (int k = 0; k < 4; ++k) v->applyEngineForce(force, k);
      for (int k = 0; k < 2; ++k) v->setSteeringValue(kSteer * SIMD_PI / 180, k);
    }
    world.stepSimulation(kDt, 0);
  }
  float MeanSpeed() const {
    float s = 0;
    for (auto& b : chassis) s += b->getLinearVelocity().length();
    return s / chassis.size();
  }
};

void BM_WheelCollidersAgainstRaycastVehicles(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  OurArena ours(count);
  BulletArena theirs(count);
  bench::RunPaired(state, ours, theirs, 150, "physics step, " + std::to_string(count) +
                   " cars: wheel colliders / btRaycastVehicle", "m/s", 0.8);
}
BENCHMARK(BM_WheelCollidersAgainstRaycastVehicles)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
}  // namespace dw
