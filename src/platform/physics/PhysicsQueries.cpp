#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/TriangleRayIndex.h"

// Ray casts against the physics world.

namespace dw {

using namespace physics_detail;

Transform& RaycastHit::transform() const { return collider->transform(); }

namespace physics_detail {

// ---- queries ---------------------------------------------------------------------------------

namespace {

constexpr float kBoxPad = 0.01f;  // m round a shape's box before a ray is let off testing it

// The nearest hit along one ray. Boxes and spheres are met exactly here (Bullet's general ray
// test loses precision on large boxes, such as a ground slab); other shapes go to Bullet.
struct NearestRay : btBroadphaseRayCallback {
  NearestRay(const Impl& i, const RayFilter& f, const btVector3& a, const btVector3& b)
      : impl(i), filter(f), from(a), to(b), delta(b - a) {
    btVector3 dir = delta.normalized();
    for (int k = 0; k < 3; ++k) {
      m_rayDirectionInverse[k] = dir[k] == 0 ? BT_LARGE_FLOAT : 1 / dir[k];
      m_signs[k] = m_rayDirectionInverse[k] < 0;
    }
    m_lambda_max = dir.dot(delta);
  }
  const Impl& impl;
  const RayFilter& filter;
  const btVector3 from, to, delta;
  float best = 1;
  ColliderProxy* hit = nullptr;
  btVector3 normal{0, 0, 0};

  bool Passes(const ColliderProxy& p) const {
    if (p.trigger && !filter.triggers) return false;
    if (filter.ignore && p.body == filter.ignore) return false;
    const int layer = Impl::LayerOf(p.collider->gameObject());
    if (!((static_cast<uint32_t>(filter.layerMask) >> layer) & 1u)) return false;
    if (filter.meetsLayer >= 0 && !((impl.meets[filter.meetsLayer] >> layer) & 1u)) return false;
    return true;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (BodyProxy* b = BodyOf(o)) {
      if (b == filter.ignore || !b->compound) return true;
      const btTransform& world = o->getWorldTransform();
      for (int i = 0; i < b->compound->getNumChildShapes(); ++i)
        if (ColliderProxy* p = b->solids[static_cast<size_t>(i)]; Passes(*p))
          Test(o, b->compound->getChildShape(i), world * b->compound->getChildTransform(i), p);
    } else if (ColliderProxy* p = ColliderObjectOf(o); p && Passes(*p)) {
      Test(o, o->getCollisionShape(), o->getWorldTransform(), p);
    }
    return true;
  }

  void Test(btCollisionObject* o, const btCollisionShape* shape, const btTransform& t, ColliderProxy* p) {
    float f;
    btVector3 n;
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        if (!Box(static_cast<const btBoxShape&>(*shape).getHalfExtentsWithMargin(), t, f, n)) return;
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        if (!Sphere(static_cast<const btSphereShape&>(*shape).getRadius(), t.getOrigin(), f, n)) return;
        break;
      case TRIANGLE_MESH_SHAPE_PROXYTYPE:
        if (const auto* index = static_cast<const TriangleRayIndex*>(shape->getUserPointer())) {
          if (!Mesh(*index, o, shape, t, f, n)) return;
          break;
        }
        [[fallthrough]];
      default:
        if (!Bullet(o, shape, t, f, n)) return;
    }
    if (f < best) {
      best = f;
      hit = p;
      normal = n;
    }
  }

  // Any other shape, through Bullet's own test, unless the ray misses the shape's box: a car's
  // hull, a child of its compound, is met by a convex cast that costs a microsecond, and the
  // broadphase only vouched for the box round the whole car. The box holds the shape's margin;
  // the pad covers the cast's tolerance, so no ray it turns away could have hit.
  bool Bullet(btCollisionObject* o, const btCollisionShape* shape, const btTransform& t, float& f, btVector3& n) const {
    btVector3 bounds[2];
    shape->getAabb(t, bounds[0], bounds[1]);
    const btVector3 pad(kBoxPad, kBoxPad, kBoxPad);
    bounds[0] -= pad;
    bounds[1] += pad;
    btScalar enter = 1;
    if (!btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, enter, 0, m_lambda_max)) return false;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_closestHitFraction = best;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), o, shape, t, cb);
    if (!cb.hasHit()) return false;
    return Found(cb.m_closestHitFraction, cb.m_hitNormalWorld, f, n);
  }

  static bool Found(float fraction, btVector3 normal, float& f, btVector3& n) {
    f = fraction;
    n = normal;
    // A ray that starts inside a convex shape is met at once with no normal: not a hit.
    if (f <= 0 && n.length2() < 1e-12f) return false;
    if (n.length2() > 0) n.normalize();
    return true;
  }

  // A static triangle mesh through its grid, as Bullet's ray test meets it (see
  // TriangleRayIndex.h): the ray in the mesh's frame, each triangle's hit reported with its
  // normal in the world, the nearest kept, starting from the nearest hit found so far.
  bool Mesh(const TriangleRayIndex& index, btCollisionObject* o, const btCollisionShape* shape, const btTransform& t,
            float& f, btVector3& n) const {
    struct Nearest : btTriangleRaycastCallback {
      btMatrix3x3 basis;
      btVector3 normal{0, 0, 0};
      bool hit = false;
      Nearest(const btVector3& a, const btVector3& b, const btMatrix3x3& m) : btTriangleRaycastCallback(a, b), basis(m) {}
      btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int, int) override {
        normal = basis * normalLocal;
        hit = true;
        return fraction;
      }
    };
    const btTransform toLocal = t.inverse();
    Nearest cb(toLocal * from, toLocal * to, t.getBasis());
    cb.m_hitFraction = best;
    if (!index.Cast(cb.m_from, cb.m_to, cb)) return Bullet(o, shape, t, f, n);
    return cb.hit && Found(cb.m_hitFraction, cb.normal, f, n);
  }

  // Slabs: the ray enters the box where it has crossed all three pairs of faces.
  bool Box(const btVector3& half, const btTransform& t, float& f, btVector3& n) const {
    const btTransform inv = t.inverse();
    const btVector3 a = inv(from), d = inv.getBasis() * delta;
    float enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(d[k]) < 1e-12f) {
        if (a[k] < -half[k] || a[k] > half[k]) return false;
        continue;
      }
      float t0 = (-half[k] - a[k]) / d[k], t1 = (half[k] - a[k]) / d[k];
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > enter) {
        enter = t0;
        axis = k;
      }
      leave = std::min(leave, t1);
    }
    if (axis < 0 || enter > leave || enter < 0 || enter > 1) return false;  // enter < 0: starts inside
    btVector3 local(0, 0, 0);
    local[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    f = enter;
    n = t.getBasis() * local;
    return true;
  }

  bool Sphere(float r, const btVector3& c, float& f, btVector3& n) const {
    const btVector3 m = from - c;
    const float a = delta.dot(delta), b = m.dot(delta), k = m.dot(m) - r * r;
    if (k < 0) return false;  // starts inside
    const float disc = b * b - a * k;
    if (disc < 0 || b > 0) return false;
    f = (-b - std::sqrt(disc)) / a;
    if (f > 1) return false;
    n = (m + delta * f) / r;
    return true;
  }
};

}  // namespace

bool Impl::CastRay(const btVector3& from, const btVector3& to, const RayFilter& f, RayResult& out) const {
  NearestRay cb(*this, f, from, to);
  const_cast<btDbvtBroadphase&>(broadphase).rayTest(from, to, cb);
  if (!cb.hit) return false;
  out.collider = cb.hit;
  out.fraction = cb.best;
  out.point = from.lerp(to, cb.best);
  out.normal = cb.normal;
  return true;
}

void Impl::CastRays(std::span<RayCast> rays) {
  constexpr size_t kBatch = 8;
  for (size_t first = 0; first < rays.size(); first += kBatch) {
    const size_t n = std::min(kBatch, rays.size() - first);
    std::optional<NearestRay> near[kBatch];
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (size_t k = 0; k < n; ++k) {
      const RayCast& r = rays[first + k];
      near[k].emplace(*this, r.filter, r.from, r.to);
      lo.setMin(r.from);
      lo.setMin(r.to);
      hi.setMax(r.from);
      hi.setMax(r.to);
    }
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    // Both trees depth first, second child first, as Bullet's own ray walk goes: a leaf a ray
    // crosses lies in the box, and so do all the nodes above it.
    for (const btDbvt& tree : broadphase.m_sets) {
      if (!tree.m_root) continue;
      rayWalk.assign(1, tree.m_root);
      while (!rayWalk.empty()) {
        const btDbvtNode* node = rayWalk.back();
        rayWalk.pop_back();
        if (!Intersect(node->volume, box)) continue;
        if (node->isinternal()) {
          rayWalk.push_back(node->childs[0]);
          rayWalk.push_back(node->childs[1]);
          continue;
        }
        const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
        for (size_t k = 0; k < n; ++k) {
          NearestRay& ray = *near[k];
          btScalar enter = 1;
          if (btRayAabb2(ray.from, ray.m_rayDirectionInverse, ray.m_signs, bounds, enter, 0, ray.m_lambda_max))
            ray.process(static_cast<const btBroadphaseProxy*>(node->data));
        }
      }
    }
    for (size_t k = 0; k < n; ++k) {
      RayCast& r = rays[first + k];
      const NearestRay& ray = *near[k];
      r.hit = ray.hit != nullptr;
      if (!r.hit) continue;
      r.result.collider = ray.hit;
      r.result.fraction = ray.best;
      r.result.point = r.from.lerp(r.to, ray.best);
      r.result.normal = ray.normal;
    }
  }
}

}  // namespace physics_detail

int Physics::LookAheadMask() const {
  return kDefaultRaycastLayers & ~GetMask({"VisibleTrigger", "CameraTrigger"});
}

std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                           QueryTriggers triggers) {
  Vec3 d = direction.Normalized();
  if (d.SqrMagnitude() == 0 || !(maxDistance > 0)) return std::nullopt;
  float length = std::min(maxDistance, kMaxRayLength);
  RayFilter f;
  f.layerMask = layerMask;
  f.triggers = triggers == QueryTriggers::Collide;
  RayResult r;
  btVector3 from = Bt(origin), to = Bt(origin + d * length);
  if (!impl_->CastRay(from, to, f, r)) return std::nullopt;
  RaycastHit hit;
  hit.collider = r.collider->collider;
  hit.rigidbody = r.collider->body ? r.collider->body->rb : nullptr;
  hit.point = V3(r.point);
  hit.normal = V3(r.normal);
  hit.distance = r.fraction * length;
  return hit;
}

}  // namespace dw
