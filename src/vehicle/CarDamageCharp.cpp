#include "vehicle/CarDamageCharp.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace dw {

DW_COMPONENT(CarDamageCharp)

namespace {
bool OnWheel(const ContactPoint& c) { return dynamic_cast<WheelCollider*>(c.thisCollider) != nullptr; }

// Puts x back on the sphere of radius `limit` around `origin` when it strayed outside.
Vec3 KeepWithin(Vec3 x, Vec3 origin, float limit) {
  Vec3 d = x - origin;
  float d2 = d.SqrMagnitude();
  if (d2 <= limit * limit) return x;
  return origin + d * (limit / std::sqrt(d2));
}

// Noise for a dent: a point inside or on the unit sphere for each vertex of an impact, picked
// from a fixed table of uniform ball points by a hash of the impact's key and the vertex. A
// draw from the shared generator for every vertex cost a tenth of an impact; the table makes
// the points as uniform as the draws, and 4,096 of them are irregular enough for a dent.
class BallNoise {
 public:
  BallNoise() {
    Random r(0x6a09e667f3bcc909ULL);
    for (Vec3& p : points_) p = r.InsideUnitSphere();
  }
  Vec3 operator()(uint32_t key, uint32_t vertex) const {
    uint32_t h = key ^ (vertex * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return points_[h & (kPoints - 1)];
  }

 private:
  static constexpr uint32_t kPoints = 4096;
  Vec3 points_[kPoints];
};

const BallNoise& Noise() {
  static const BallNoise noise;
  return noise;
}
}  // namespace

Vec3 CarDamageCharp::AnglesToVector(Vec3 a) {
  for (int i = 0; i < 3; ++i)
    if (a[i] > 180.0f) a[i] -= 360.0f;
  return a;
}

void CarDamageCharp::Start() {
  m_meshData.clear();
  for (auto& f : DeformMeshes) {
    Mesh* m = f ? f->mesh() : nullptr;
    m_meshData.push_back({m ? m->vertices() : std::vector<Vec3>{}});
  }
  m_colliderData.clear();
  for (auto& c : DeformColliders) {
    const Mesh* m = c ? c->sharedMesh().get() : nullptr;
    m_colliderData.push_back({m ? m->vertices() : std::vector<Vec3>{}});
  }
  m_permaNodes.assign(DeformNodes.size(), {});
  m_permaNodeAngles.assign(DeformNodes.size(), {});
  m_nodeModified.assign(DeformNodes.size(), false);
  for (size_t i = 0; i < DeformNodes.size(); ++i) {
    if (!DeformNodes[i]) continue;
    m_permaNodes[i] = DeformNodes[i]->localPosition();
    m_permaNodeAngles[i] = AnglesToVector(DeformNodes[i]->localEulerAngles());
  }
}

template <class Edit>
void CarDamageCharp::RebuildColliders(Edit edit) {
  if (DeformColliders.empty()) return;
  Rigidbody* body = GetComponent<Rigidbody>();
  Vec3 com = body ? body->centerOfMass() : Vec3{};
  for (size_t i = 0; i < DeformColliders.size(); ++i) {
    MeshCollider* c = DeformColliders[i].get();
    if (!c || !c->sharedMesh() || i >= m_colliderData.size()) continue;
    // A fresh mesh every time: the shared asset other cars use is never written.
    auto fresh = std::make_shared<Mesh>();
    fresh->SetVertices(c->sharedMesh()->vertices());
    fresh->SetTriangles(c->sharedMesh()->triangles());
    fresh->SetBounds(c->sharedMesh()->bounds());
    edit(*fresh, i, c->transform());
    c->SetSharedMesh(fresh);
  }
  if (body) body->SetCenterOfMass(com);
}

void CarDamageCharp::OnCollisionEnter(const Collision& c) {
  Vec3 v = c.relativeVelocity;
  if (v.Magnitude() < minForce) return;
  if (c.collider) {
    const std::string& tag = c.collider->gameObject().tag;
    if (tag == "bullet" || tag == "rocket") return;
  }
  Vec3 push = transform().InverseTransformDirection(v) * multiplier * 0.1f;

  m_meshIndex.resize(m_meshData.size());
  for (size_t i = 0; i < DeformMeshes.size() && i < m_meshData.size(); ++i)
    if (MeshFilter* f = DeformMeshes[i].get())
      if (Mesh* m = f->mesh()) DeformMesh(*m, m_meshData[i].permaVerts, m_meshIndex[i], f->transform(), c.contacts, push);

  m_colliderIndex.resize(m_colliderData.size());
  RebuildColliders([&](Mesh& m, size_t i, const Transform& t) {
    DeformMesh(m, m_colliderData[i].permaVerts, m_colliderIndex[i], t, c.contacts, push);
  });

  std::fill(m_nodeModified.begin(), m_nodeModified.end(), false);
  for (const ContactPoint& cp : c.contacts) {
    if (OnWheel(cp)) continue;
    Vec3 local = transform().InverseTransformPoint(cp.point);
    for (size_t n = 0; n < DeformNodes.size(); ++n)
      if (!m_nodeModified[n] && DeformNodes[n])
        m_nodeModified[n] = DeformNode(*DeformNodes[n], m_permaNodes[n], m_permaNodeAngles[n], local, push);
  }
}

// The push falls linearly from full at the contact to nothing at deformRadius; noise keeps
// dents from looking stamped. Only the first contact dents the meshes: a collision may list
// several, and one patch per mesh keeps the cost of an impact bounded.
void CarDamageCharp::DeformMesh(Mesh& mesh, const std::vector<Vec3>& originalMesh, DentIndex& index,
                                const Transform& localTransform, const std::vector<ContactPoint>& contactPoints,
                                Vec3 contactForce) {
  if (contactPoints.empty()) {
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    index.boundsReady = true;
    return;
  }
  const ContactPoint& first = contactPoints[0];
  if (OnWheel(first)) return;
  const Vec3 p = localTransform.InverseTransformPoint(first.point);
  std::vector<Vec3>& verts = mesh.editVertices();
  const size_t n = std::min(verts.size(), originalMesh.size());
  const float reach = deformRadius + maxDeform;
  if (index.reach != reach) {
    // A sixth of the reach a cell: the query's cells then hug the ball around the contact.
    index.grid = PointGrid(originalMesh, reach / 6);
    index.reach = reach;
  }
  if (!index.boundsReady) {
    mesh.RecalculateBounds();
    index.boundsReady = true;
  }
  const float r2 = deformRadius * deformRadius;
  // Gathered into a buffer sized once, through plain pointers: the candidate test is the loop
  // every impact runs most.
  std::vector<uint32_t>& moved = m_moved;
  if (moved.size() < n) moved.resize(n);
  uint32_t* out = moved.data();
  uint32_t count = 0;
  Vec3* const x0 = verts.data();
  const float px = p.x, py = p.y, pz = p.z;
  index.grid.ForEachNear(p, reach, [&](uint32_t k) {
    const float dx = x0[k].x - px, dy = x0[k].y - py, dz = x0[k].z - pz;
    if (k < n && dx * dx + dy * dy + dz * dz < r2) out[count++] = k;
  });
  moved.resize(count);
  if (count == 0) return;
  const uint32_t key = world().random().NextU32();
  const BallNoise& noise = Noise();
  const float inverseRadius = 1.0f / deformRadius;
  Vec3 lo = x0[moved[0]], hi = lo;
  for (uint32_t k : moved) {
    Vec3& x = x0[k];
    const float d = std::sqrt((x - p).SqrMagnitude());
    x += contactForce * ((deformRadius - d) * inverseRadius) + noise(key, k) * deformNoise;
    x = KeepWithin(x, originalMesh[k], maxDeform);
    lo = Vec3::Min(lo, x);
    hi = Vec3::Max(hi, x);
  }
  mesh.MarkVerticesDirty();
  mesh.MarkNormalsStale(moved);
  Bounds b = mesh.bounds();
  b.Encapsulate(lo);
  b.Encapsulate(hi);
  mesh.SetBounds(b);
}

bool CarDamageCharp::DeformNode(Transform& T, Vec3 originalLocalPos, Vec3 /*originalLocalRot*/, Vec3 contactPoint,
                                Vec3 contactVector) {
  Random& rnd = world().random();
  float d = Vec3::Distance(contactPoint, transform().InverseTransformPoint(T.position()));
  float f = 0;
  bool moved = false;
  if (d < deformRadius) {
    f = (deformRadius - d) / deformRadius;
    Vec3 lp = T.localPosition() + contactVector * f + rnd.InsideUnitSphere() * deformNoise;
    T.SetLocalPosition(KeepWithin(lp, originalLocalPos, maxDeform));
    moved = true;
  }
  if (d < deformNodeRadius) {
    // The limit is taken around the angles just before this impact, so turns accumulate over
    // many impacts while positions stay inside their sphere.
    Vec3 a = AnglesToVector(T.localEulerAngles());
    Vec3 n = a + (rnd.InsideUnitSphere() * f) * maxNodeRotationStep;
    for (int i = 0; i < 3; ++i) n[i] = Mathf::Clamp(n[i], a[i] - maxNodeRotation, a[i] + maxNodeRotation);
    T.SetLocalEulerAngles(n);
    return true;
  }
  return moved;
}

void CarDamageCharp::OnRepair() {
  for (size_t i = 0; i < DeformMeshes.size() && i < m_meshData.size(); ++i)
    if (MeshFilter* f = DeformMeshes[i].get())
      if (Mesh* m = f->mesh(); m && m->vertexCount() == static_cast<int>(m_meshData[i].permaVerts.size())) {
        m->SetVertices(m_meshData[i].permaVerts);
        m->RecalculateNormals();
        m->RecalculateBounds();
      }
  for (size_t n = 0; n < DeformNodes.size(); ++n)
    if (DeformNodes[n]) {
      DeformNodes[n]->SetLocalPosition(m_permaNodes[n]);
      DeformNodes[n]->SetLocalEulerAngles(m_permaNodeAngles[n]);
    }
  RebuildColliders([&](Mesh& m, size_t i, const Transform&) {
    const std::vector<Vec3>& perma = m_colliderData[i].permaVerts;
    if (perma.size() == m.vertices().size()) m.SetVertices(perma);
    m.RecalculateBounds();
  });
}

}  // namespace dw
