// A ray against a static triangle mesh meets, bit for bit, what Bullet's own ray test of the
// same mesh meets: the nearest triangle, the one Bullet's walk picks where two meet at an
// edge or a corner, nothing where Bullet finds nothing; short rays through the mesh's grid,
// long ones as well.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PhysicsTestWorld.h"
#include "platform/core/Random.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/render/Mesh.h"

namespace dw {
namespace {

using physics_detail::Bt;
using physics_detail::V3;

// A bumpy grid of cells, two triangles each, with a step along every third row: triangles
// tilted every way, some meeting at sharp edges. Rows 4 to 8 are a roof whose ridge runs along
// x = 0: a ray straight down onto the ridge meets its two sides at the very same distance.
struct Bumps {
  static constexpr int kX = 24, kZ = 16;
  static constexpr float kCellX = 1.5f, kCellZ = 1.25f;
  std::vector<Vec3> vertices;
  std::vector<uint32_t> triangles;
  Bumps() {
    for (int j = 0; j <= kZ; ++j)
      for (int i = 0; i <= kX; ++i) {
        const float x = i * kCellX - 18;
        const float y = j >= 4 && j <= 8 ? 0.4f - 0.05f * std::fabs(x)
                                         : 0.3f * std::sin(i * 0.9f) * std::cos(j * 1.3f) + (j % 3 == 0 ? 0.2f : 0.0f);
        vertices.push_back({x, y, j * kCellZ - 10});
      }
    for (int j = 0; j < kZ; ++j)
      for (int i = 0; i < kX; ++i) {
        uint32_t a = j * (kX + 1) + i, b = a + 1, c = a + kX + 1, d = c + 1;
        triangles.insert(triangles.end(), {a, c, b, b, c, d});
      }
  }
};

struct Expected {
  bool hit = false;
  float distance = 0;
  Vec3 point, normal;
};

// Bullet's own answer: its world's ray test, with the same triangles at the same pose.
class BulletMesh {
 public:
  BulletMesh(const Bumps& m, const btTransform& pose) {
    for (const Vec3& v : m.vertices) xyz_.insert(xyz_.end(), {v.x, v.y, v.z});
    indices_.assign(m.triangles.begin(), m.triangles.end());
    view_ = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices_.size() / 3), indices_.data(),
                                                         3 * sizeof(int), static_cast<int>(xyz_.size() / 3), xyz_.data(),
                                                         3 * sizeof(float));
    shape_ = std::make_unique<btBvhTriangleMeshShape>(view_.get(), true, true);
    object_.setCollisionShape(shape_.get());
    object_.setWorldTransform(pose);
    world_.addCollisionObject(&object_);
    world_.updateAabbs();
  }
  ~BulletMesh() { world_.removeCollisionObject(&object_); }
  BulletMesh(const BulletMesh&) = delete;
  BulletMesh& operator=(const BulletMesh&) = delete;

  Expected Cast(Vec3 origin, Vec3 direction, float length) {
    const btVector3 from = Bt(origin), to = Bt(origin + direction.Normalized() * length);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    world_.rayTest(from, to, cb);
    Expected e;
    if (!cb.hasHit()) return e;
    btVector3 n = cb.m_hitNormalWorld;
    if (n.length2() > 0) n.normalize();
    e = {true, cb.m_closestHitFraction * length, V3(from.lerp(to, cb.m_closestHitFraction)), V3(n)};
    return e;
  }

 private:
  std::vector<float> xyz_;
  std::vector<int> indices_;
  std::unique_ptr<btTriangleIndexVertexArray> view_;
  std::unique_ptr<btBvhTriangleMeshShape> shape_;
  btCollisionObject object_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_{&dispatcher_, &broadphase_, &config_};
};

void ExpectSame(const std::optional<RaycastHit>& ours, const Expected& bullet) {
  ASSERT_EQ(ours.has_value(), bullet.hit);
  if (!ours) return;
  EXPECT_EQ(ours->distance, bullet.distance);
  EXPECT_EQ(ours->point, bullet.point);
  EXPECT_EQ(ours->normal, bullet.normal);
}

TEST(MeshCollider, RaysMeetWhatBulletsOwnRayTestOfTheMeshMeets) {
  struct Case {
    const char* what;
    Vec3 position;
    Vec3 euler;
  };
  // Unturned, the rays down onto the grid's corners and edges meet two or more triangles at
  // the very same point: which one counts is Bullet's walk's choice.
  const Case cases[] = {{"unturned", {0, 0, 0}, {0, 0, 0}}, {"turned and moved", {3, -1, 2}, {4, 30, -3}}};
  const Bumps bumps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::PhysicsWorld t;
    GameObject& ground = t.Object("ground", c.position, Quat::Euler(c.euler));
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(bumps.vertices);
    mesh->SetTriangles(bumps.triangles);
    ground.AddComponent<MeshCollider>().SetSharedMesh(mesh);
    t.Steps(1);
    const Transform& tr = ground.transform();
    BulletMesh bullet(bumps, physics_detail::Pose(tr.position(), tr.rotation()));
    const Vec3 down = tr.TransformDirection(Vec3::Down());
    int hits = 0, rays = 0;
    auto cast = [&](Vec3 origin, Vec3 direction, float length) {
      SCOPED_TRACE(testing::Message() << "from " << origin.x << " " << origin.y << " " << origin.z);
      Expected e = bullet.Cast(origin, direction, length);
      ExpectSame(t.physics.Raycast(origin, direction, length), e);
      hits += e.hit;
      ++rays;
    };
    // Wheel rays straight down onto every corner, edge and cell middle of the grid inside its
    // rim (a ray in the plane of the mesh's bounds is a matter of the broadphase's margin).
    for (int j = 1; j < Bumps::kZ * 2; ++j)
      for (int i = 1; i < Bumps::kX * 2; ++i) {
        Vec3 local{i * Bumps::kCellX * 0.5f - 18, 0.6f, j * Bumps::kCellZ * 0.5f - 10};
        cast(tr.TransformPoint(local), down, 0.9f);
      }
    // Short rays every way from just above the surface, some up and away from it.
    Random r(11);
    for (int k = 0; k < 2000; ++k) {
      Vec3 local{r.Range(-19.0f, 19.0f), r.Range(0.0f, 0.8f), r.Range(-11.0f, 11.0f)};
      Vec3 direction = r.InsideUnitSphere();
      if (direction.SqrMagnitude() < 1e-4f) continue;
      cast(tr.TransformPoint(local), direction, r.Range(0.1f, 3.0f));
    }
    // Long rays across the whole mesh, and one that ends short of it.
    for (int k = 0; k < 50; ++k) {
      Vec3 a{r.Range(-25.0f, 25.0f), r.Range(-1.0f, 3.0f), r.Range(-15.0f, 15.0f)};
      Vec3 b{r.Range(-25.0f, 25.0f), r.Range(-1.0f, 3.0f), r.Range(-15.0f, 15.0f)};
      cast(tr.TransformPoint(a), tr.TransformDirection(b - a), (b - a).Magnitude() * 2);
    }
    cast(tr.TransformPoint({0, 5, 0}), down, 1.0f);
    EXPECT_GT(hits, rays / 3) << "most rays meet the mesh";
    EXPECT_LT(hits, rays) << "and some miss it";
  }
}

}  // namespace
}  // namespace dw
