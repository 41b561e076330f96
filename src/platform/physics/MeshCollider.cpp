/*
 * Makes the Bullet shape for a mesh: a convex hull when asked for or on a body, otherwise a
 * triangle mesh that owns its arrays and carries an index for ray casts. MakeShape works from the
 * mesh held at that moment and bakes the scale into the copied points, so giving another mesh has
 * to go through ShapeChanged.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/data/Reflection.h"
#include "platform/physics/FacedShapes.h"
#include "platform/physics/TriangleRayIndex.h"
#include "platform/render/Mesh.h"

namespace dw {

namespace {

// The triangle arrays must outlive Bullet's view of them; the storage base is built first.
struct TriangleStorage {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  // Declared last because members are built in this order: the view takes pointers into the two
  // arrays above, which must be in their final place by then.
  btTriangleIndexVertexArray view;
  TriangleStorage(std::vector<btScalar> v, std::vector<int> i)
      : vertices(std::move(v)),
        indices(std::move(i)),
        view(static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
             static_cast<int>(vertices.size() / 3), vertices.data(), 3 * sizeof(btScalar)) {}
};

// Short rays (wheels') find its triangles through a grid (NearestRay, PhysicsQueries.cpp).
class OwnedTriangleMesh : private TriangleStorage, public btBvhTriangleMeshShape {
 public:
  OwnedTriangleMesh(std::vector<btScalar> v, std::vector<int> i)
      : TriangleStorage(std::move(v), std::move(i)),
        btBvhTriangleMeshShape(&view, true, true),
        rays_(vertices, indices, *getOptimizedBvh()) {
    if (rays_.built()) setUserPointer(&rays_);
  }

 private:
  physics_detail::TriangleRayIndex rays_;
};

}  // namespace

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(Vec3 scale, Vec3& offset, bool onBody) const {
  offset = Vec3{};
  // Without a shape the collider stays registered but Attach puts nothing into the world for it.
  if (!mesh_ || mesh_->vertices().empty()) return nullptr;
  const std::vector<Vec3>& verts = mesh_->vertices();
  if (convex_ || onBody) {
    auto hull = std::make_unique<physics_detail::FacedHull>();
    // `false` puts off the bounds, which are worked out once after the last point.
    for (const Vec3& v : verts) hull->addPoint(physics_detail::Bt(Vec3::Scale(v, scale)), false);
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();  // keeps only the points on the hull: cheaper support queries
    hull->setMargin(0.01f);
    return hull;
  }
  std::vector<uint32_t> tris = mesh_->triangles();
  std::vector<int> indices;
  indices.reserve(tris.size());
  const uint32_t n = static_cast<uint32_t>(verts.size());
  // A triangle naming a vertex that does not exist is dropped: with 4 vertices, (0, 1, 4) goes.
  // One or two leftover indices at the end are ignored.
  for (size_t i = 0; i + 2 < tris.size(); i += 3)
    if (tris[i] < n && tris[i + 1] < n && tris[i + 2] < n)
      indices.insert(indices.end(), {static_cast<int>(tris[i]), static_cast<int>(tris[i + 1]), static_cast<int>(tris[i + 2])});
  if (indices.empty()) return nullptr;
  std::vector<btScalar> coords;
  coords.reserve(verts.size() * 3);
  for (const Vec3& v : verts) {
    Vec3 s = Vec3::Scale(v, scale);
    coords.insert(coords.end(), {s.x, s.y, s.z});
  }
  return std::make_unique<OwnedTriangleMesh>(std::move(coords), std::move(indices));
}

DW_COMPONENT(MeshCollider)

}  // namespace dw
