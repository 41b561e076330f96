#pragma once
// Makes impacts visible: a hard enough collision of the car's body dents its visible meshes and
// its collision meshes around the first contact, and shifts and twists the loose body parts
// (nodes) near every contact. No vertex or node ever strays more than maxDeform from where it
// was when the car started. A repair of the car restores the starting shape at once.
//
// A dent costs about what its patch of vertices costs: the vertices near the contact come from
// a grid of the starting shape, the bounds grow by the moved vertices only, the noise is a
// hash of the vertex and the impact, and the normals are left to the next draw.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/PointGrid.h"
#include "platform/vehicles/CarController.h"

namespace dw {

class Mesh;
class MeshCollider;
class MeshFilter;
struct ContactPoint;

class CarDamageCharp : public Behaviour, public RepairListener {
 public:
  float minForce = 1;              // m/s of relative speed before anything dents
  float multiplier = 0.1f;         // displacement per m/s of impact, times a further 0.1
  float deformRadius = 1;          // m around the contact; the push falls linearly to 0 there
  float deformNoise = 0.1f;        // m of random offset on every vertex or node that moves
  float deformNodeRadius = 0.5f;   // m around the contact inside which nodes also turn
  float maxDeform = 0.5f;          // m, the furthest any vertex or node gets from its start
  float maxNodeRotationStep = 10;  // degrees of random turn per impact at full strength
  float maxNodeRotation = 14;      // degrees any angle of a node may change in one impact
  std::vector<Ref<MeshFilter>> DeformMeshes;
  std::vector<Ref<Transform>> DeformNodes;
  std::vector<Ref<MeshCollider>> DeformColliders;

  struct VertexData {
    std::vector<Vec3> permaVerts;
  };

  void Start() override;
  void OnCollisionEnter(const Collision& c) override;
  // The car controller's repair request: every mesh, collision mesh and node back to where it
  // started, the body's centre of mass kept.
  void OnRepair() override;

  static Vec3 AnglesToVector(Vec3 angles);

  static void Reflect(auto& t) {
    t.field("minForce", &CarDamageCharp::minForce)
        .field("multiplier", &CarDamageCharp::multiplier)
        .field("deformRadius", &CarDamageCharp::deformRadius)
        .field("deformNoise", &CarDamageCharp::deformNoise)
        .field("deformNodeRadius", &CarDamageCharp::deformNodeRadius)
        .field("maxDeform", &CarDamageCharp::maxDeform)
        .field("maxNodeRotationStep", &CarDamageCharp::maxNodeRotationStep)
        .field("maxNodeRotation", &CarDamageCharp::maxNodeRotation)
        .field("DeformMeshes", &CarDamageCharp::DeformMeshes)
        .field("DeformNodes", &CarDamageCharp::DeformNodes)
        .field("DeformColliders", &CarDamageCharp::DeformColliders);
  }

  // Working state, visible to tests.
  const std::vector<VertexData>& meshData() const { return m_meshData; }
  const std::vector<VertexData>& colliderData() const { return m_colliderData; }

 private:
  // Where a dent may reach on one mesh: its starting vertices in a grid, built on the first
  // impact (a vertex never strays more than maxDeform from its start, so the vertices within
  // deformRadius of a contact are among those that started within deformRadius + maxDeform).
  struct DentIndex {
    PointGrid grid;
    float reach = -1;          // the grid's deformRadius + maxDeform
    bool boundsReady = false;  // the mesh's bounds were made once; impacts grow them
  };
  void DeformMesh(Mesh& mesh, const std::vector<Vec3>& originalMesh, DentIndex& index, const Transform& localTransform,
                  const std::vector<ContactPoint>& contactPoints, Vec3 contactForce);
  bool DeformNode(Transform& T, Vec3 originalLocalPos, Vec3 originalLocalRot, Vec3 contactPoint, Vec3 contactVector);
  // Swaps each collision mesh for a new one (the old one's vertices, triangles and bounds)
  // that edit(mesh, collider index, transform) changes, keeping the body's centre of mass (a
  // new shape would move it).
  template <class Edit>
  void RebuildColliders(Edit edit);

  std::vector<VertexData> m_meshData;
  std::vector<VertexData> m_colliderData;
  std::vector<Vec3> m_permaNodes;
  std::vector<Vec3> m_permaNodeAngles;
  std::vector<bool> m_nodeModified;
  std::vector<DentIndex> m_meshIndex, m_colliderIndex;  // one per mesh and collider, same order
  std::vector<uint32_t> m_moved;                        // one dent's vertices, kept for its capacity
};

}  // namespace dw
