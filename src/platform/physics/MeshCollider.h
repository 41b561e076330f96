#pragma once
// A collider shaped by a triangle mesh: the triangles themselves on a static object, the convex
// hull of the vertices on a body (kinematic or not) or when `convex` is set. The collider
// copies what it needs when the mesh is given, so a mesh edited in place changes nothing until
// it is given again; giving a new mesh (SetSharedMesh) rebuilds the shape at once, and a body
// keeps its velocity and spin through it. The body's centre of mass follows the new shape
// unless it was set: read it before and set it back after, if it must stay. Scene data names
// the mesh as render meshes are named ("sharedMesh": "cube", a path, or a generator).
#include <memory>

#include "platform/physics/Collider.h"
#include "platform/render/RenderCodecs.h"

namespace dw {

class Mesh;

class MeshCollider : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);
  bool convex() const { return convex_; }

  static void Reflect(auto& t) {
    Collider::Reflect(t);
    t.field("sharedMesh", &MeshCollider::mesh_).field("convex", &MeshCollider::convex_);
  }

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale, Vec3& offset, bool onBody) const override;

 private:
  std::shared_ptr<Mesh> mesh_;
  bool convex_ = false;
};

}  // namespace dw
