#pragma once
// The arena the physics and vehicle benchmarks share: an 8,000-triangle floor with a gentle
// swell inside four walls, built once in our engine and once straight in Bullet, so both sides
// of a ratio drive on the same ground.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Mesh.h"

namespace dw::bench {

constexpr float kDt = 0.02f;                   // s, one fixed step
constexpr float kArenaX = 220, kArenaZ = 120;  // m
constexpr int kCellsX = 80, kCellsZ = 50;      // 2 triangles a cell: 8,000

inline float ArenaHeight(float x, float z) { return 0.05f * std::sin(x / 7.0f) * std::cos(z / 9.0f); }

struct ArenaFloor {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> triangles;
  ArenaFloor() {
    for (int j = 0; j <= kCellsZ; ++j)
      for (int i = 0; i <= kCellsX; ++i) {
        float x = -kArenaX / 2 + kArenaX * i / kCellsX, z = -kArenaZ / 2 + kArenaZ * j / kCellsZ;
        vertices.push_back({x, ArenaHeight(x, z), z});
      }
    for (int j = 0; j < kCellsZ; ++j)
      for (int i = 0; i < kCellsX; ++i) {
        uint32_t a = j * (kCellsX + 1) + i, b = a + 1, c = a + kCellsX + 1, d = c + 1;
        triangles.insert(triangles.end(), {a, c, b, b, c, d});
      }
  }
};

// The walls: centre and half size.
struct ArenaWall {
  Vec3 center, half;
};
inline const ArenaWall kArenaWalls[] = {{{0, 1, kArenaZ / 2 + 0.5f}, {kArenaX / 2, 1, 0.5f}},
                                        {{0, 1, -kArenaZ / 2 - 0.5f}, {kArenaX / 2, 1, 0.5f}},
                                        {{kArenaX / 2 + 0.5f, 1, 0}, {0.5f, 1, kArenaZ / 2}},
                                        {{-kArenaX / 2 - 0.5f, 1, 0}, {0.5f, 1, kArenaZ / 2}}};

// Our side: the floor as a static triangle mesh and the walls as boxes.
inline void BuildArena(World& world) {
  ArenaFloor f;
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(f.vertices);
  mesh->SetTriangles(f.triangles);
  world.CreateObject("floor").AddComponent<MeshCollider>().SetSharedMesh(mesh);
  for (const ArenaWall& w : kArenaWalls) {
    GameObject& g = world.CreateObject("wall");
    g.transform().SetPosition(w.center);
    g.AddComponent<BoxCollider>().SetSize(w.half * 2);
  }
}

// Bullet's vehicle casts its wheel rays through this: like Bullet's default caster, but the
// ray skips the car's own body in the broadphase, as our wheels' rays do (Bullet's own caster
// tests every ray against the chassis it starts inside, about a quarter of its step).
class OwnBodySkippingRaycaster : public btVehicleRaycaster {
 public:
  OwnBodySkippingRaycaster(btDynamicsWorld& world, const btCollisionObject& own) : world_(world), own_(own) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* own;
      Callback(const btVector3& a, const btVector3& b, const btCollisionObject* o) : ClosestRayResultCallback(a, b), own(o) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != own && ClosestRayResultCallback::needsCollision(proxy);
      }
    } hit(from, to, &own_);
    world_.rayTest(from, to, hit);
    if (!hit.hasHit()) return nullptr;
    const btRigidBody* body = btRigidBody::upcast(hit.m_collisionObject);
    if (!body || !body->hasContactResponse()) return nullptr;
    result.m_hitPointInWorld = hit.m_hitPointWorld;
    result.m_hitNormalInWorld = hit.m_hitNormalWorld.normalized();
    result.m_distFraction = hit.m_closestHitFraction;
    return const_cast<btRigidBody*>(body);
  }

 private:
  btDynamicsWorld& world_;
  const btCollisionObject& own_;
};

// Average speeds of the two sides within this fraction of each other: a ratio of step costs
// only compares like with like when both fleets drive alike.
constexpr double kSpeedMatch = 0.10;
inline bool SpeedsMatch(double ours, double theirs) {
  return ours > 0 && theirs > 0 && std::fabs(ours - theirs) <= kSpeedMatch * std::fmax(ours, theirs);
}

// Bullet's side: a dynamics world holding the same floor and walls, for vehicles to be added to.
struct BulletArenaWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  ArenaFloor floor;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> statics;

  BulletArenaWorld() {
    world.setGravity(btVector3(0, -9.81f, 0));
    indices.assign(floor.triangles.begin(), floor.triangles.end());
    meshData = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), indices.data(),
                                                            3 * sizeof(int), static_cast<int>(floor.vertices.size()),
                                                            &floor.vertices[0].x, sizeof(Vec3));
    AddStatic(std::make_unique<btBvhTriangleMeshShape>(meshData.get(), true), btVector3(0, 0, 0));
    for (const ArenaWall& w : kArenaWalls)
      AddStatic(std::make_unique<btBoxShape>(btVector3(w.half.x, w.half.y, w.half.z)),
                btVector3(w.center.x, w.center.y, w.center.z));
  }
  BulletArenaWorld(const BulletArenaWorld&) = delete;
  BulletArenaWorld& operator=(const BulletArenaWorld&) = delete;
  ~BulletArenaWorld() {
    for (auto& o : statics) world.removeRigidBody(o.get());
  }
  // Bullet's vehicle stands only on rigid bodies: static ones, of no mass.
  void AddStatic(std::unique_ptr<btCollisionShape> shape, const btVector3& at) {
    auto o = std::make_unique<btRigidBody>(0, nullptr, shape.get());
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    world.addRigidBody(o.get());
    statics.push_back(std::move(o));
    shapes.push_back(std::move(shape));
  }
};

}  // namespace dw::bench
