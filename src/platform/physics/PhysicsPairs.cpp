#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsImpl.h"

// Which colliders may meet, the pairs Bullet found in a step, and the Enter, Stay and Exit
// events made from them (the rules are in Physics.h).

namespace dw {

using namespace physics_detail;

// ---- what callbacks are handed ---------------------------------------------------------------

GameObject& Collision::gameObject() const { return collider->gameObject(); }

Transform& Collision::transform() const { return rigidbody ? rigidbody->transform() : collider->transform(); }

namespace physics_detail {

// ---- pair filtering --------------------------------------------------------------------------

namespace {

struct Side {
  const BodyProxy* body = nullptr;  // moves with this body (its compound, or a trigger on it)
  int layer = 0;
  bool trigger = false;
  bool dynamic = false;  // a dynamic body's compound
};

Side SideOf(const btCollisionObject* o) {
  Side s;
  if (BodyProxy* b = BodyOf(o)) {
    s.body = b;
    s.layer = b->layer;
    s.dynamic = !b->kinematic;
  } else if (ColliderProxy* c = ColliderObjectOf(o)) {
    s.body = c->body;
    s.layer = c->layer;
    s.trigger = c->trigger;
  }
  return s;
}

// What a collider meets the others as: a solid part of a body as the body, so that a car of
// several boxes makes one pair with whatever it hits; anything else as itself.
uint32_t SideId(const ColliderProxy& c, bool trigger) { return !trigger && c.body ? c.body->id : c.id; }

// The collider behind a part of a Bullet object: compound children are told apart by index.
ColliderProxy* ColliderAt(const btCollisionObject* o, int index) {
  if (BodyProxy* b = BodyOf(o)) {
    if (b->solids.empty()) return nullptr;
    if (index >= 0 && index < static_cast<int>(b->solids.size())) return b->solids[static_cast<size_t>(index)];
    return b->solids.front();
  }
  return ColliderObjectOf(o);
}

}  // namespace

bool Impl::Meets(const btCollisionObject* o0, const btCollisionObject* o1) const {
  Side a = SideOf(o0), b = SideOf(o1);
  if (!a.body && !b.body) return false;  // nothing here can move into anything
  if (a.body == b.body) return false;    // a body's own parts
  if (!((meets[a.layer] >> b.layer) & 1u)) return false;
  if (a.trigger || b.trigger) return true;
  return a.dynamic || b.dynamic;  // kinematic against static or kinematic: nothing to solve or report
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  return impl->Meets(static_cast<const btCollisionObject*>(p0->m_clientObject),
                     static_cast<const btCollisionObject*>(p1->m_clientObject));
}

// ---- pairs and events ------------------------------------------------------------------------

// The Exit of a pair that was touching: everything it needs was kept when the pair began.
static Event ExitOf(const KnownPair& k) {
  Event e;
  e.phase = Phase::Exit;
  e.trigger = k.trigger;
  e.idA = k.idA;
  e.idB = k.idB;
  e.a = k.ca;
  e.b = k.cb;
  e.bodyA = k.bodyA;
  e.bodyB = k.bodyB;
  return e;
}

void Impl::EndPairs(ColliderProxy& p) {
  std::vector<Event> ended;
  for (KnownPair& k : known) {
    if (k.a != &p && k.b != &p) continue;
    ended.push_back(ExitOf(k));
    k.a = k.b = nullptr;  // gone from the bookkeeping; no second Exit next step
  }
  std::erase_if(known, [](const KnownPair& k) { return !k.a; });
  if (ended.empty()) return;
  if (p.collider->destroying()) {
    // It will be gone by the next step: tell the others while it is still whole.
    for (Event& e : ended) Deliver(e);
  } else {
    for (Event& e : ended) pendingExits.push_back(std::move(e));
  }
}

void Impl::GatherPairs() {
  pairs.clear();
  pairIndex.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    Side s0 = SideOf(o0), s1 = SideOf(o1);
    const bool trigger = s0.trigger || s1.trigger;
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // Solid pairs count from the first point Bullet keeps (within its contact distance, about
      // 2 cm): that is the step whose solver takes up the impact, so the velocities just before
      // it are the impact's. Triggers count while they overlap.
      if (trigger && pt.getDistance() > 0) continue;
      ColliderProxy* c0 = ColliderAt(o0, pt.m_index0);
      ColliderProxy* c1 = ColliderAt(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const uint32_t u0 = SideId(*c0, trigger), u1 = SideId(*c1, trigger);
      if (u0 == u1) continue;
      const bool swap = u0 > u1;
      ColliderProxy* a = swap ? c1 : c0;
      ColliderProxy* b = swap ? c0 : c1;
      const uint64_t key = (static_cast<uint64_t>(std::min(u0, u1)) << 32) | std::max(u0, u1);
      auto [it, fresh] = pairIndex.try_emplace(key, pairs.size());
      if (fresh) pairs.push_back({key, a, b, trigger, {}});
      Pair& pair = pairs[it->second];
      // Bullet's normal points from body 1 to body 0; ours from the other side towards `a`.
      btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      pair.contacts.push_back({(pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f, normal,
                               pt.getDistance(), pt.getLifeTime(), a->collider, b->collider});
    }
  }
  for (Pair& p : pairs) {
    std::sort(p.contacts.begin(), p.contacts.end(), [](const RawContact& x, const RawContact& y) {
      if (x.life != y.life) return x.life > y.life;
      if (x.point.x() != y.point.x()) return x.point.x() < y.point.x();
      if (x.point.y() != y.point.y()) return x.point.y() < y.point.y();
      return x.point.z() < y.point.z();
    });
    p.a = p.contacts.front().ca->proxy_;
    p.b = p.contacts.front().cb->proxy_;
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

static Ref<GameObject> BodyObjectOf(const ColliderProxy& p) {
  return p.body ? Ref<GameObject>(&p.body->rb->gameObject()) : Ref<GameObject>();
}

static btVector3 VelocityOf(const ColliderProxy& p) {
  return p.body ? Bt(p.body->preStepVelocity) : btVector3(0, 0, 0);
}

void Impl::DiffPairs(std::vector<Event>& out) {
  auto eventFor = [](Phase ph, const Pair& p) {
    Event e;
    e.phase = ph;
    e.trigger = p.trigger;
    e.idA = p.a->id;
    e.idB = p.b->id;
    e.a = p.a->collider;
    e.b = p.b->collider;
    e.bodyA = BodyObjectOf(*p.a);
    e.bodyB = BodyObjectOf(*p.b);
    e.velA = VelocityOf(*p.a);
    e.velB = VelocityOf(*p.b);
    e.contacts = p.contacts;
    return e;
  };
  size_t i = 0, j = 0;
  while (i < pairs.size() || j < known.size()) {
    if (j == known.size() || (i < pairs.size() && pairs[i].key < known[j].key)) {
      out.push_back(eventFor(Phase::Enter, pairs[i++]));
    } else if (i == pairs.size() || known[j].key < pairs[i].key) {
      out.push_back(ExitOf(known[j++]));
    } else if (pairs[i].trigger != known[j].trigger) {  // a collider turned trigger or back
      out.push_back(ExitOf(known[j++]));
      out.push_back(eventFor(Phase::Enter, pairs[i++]));
    } else {
      out.push_back(eventFor(Phase::Stay, pairs[i++]));
      ++j;
    }
  }
  known.clear();
  for (const Pair& p : pairs)
    known.push_back({p.key, p.trigger, p.a, p.b, p.a->id, p.b->id, p.a->collider, p.b->collider, BodyObjectOf(*p.a),
                     BodyObjectOf(*p.b)});
  // Triggers first, then collisions; within each, pair order.
  std::stable_sort(out.begin(), out.end(), [](const Event& x, const Event& y) { return x.trigger > y.trigger; });
}

namespace {

// Components that may hear of it: active, enabled and not on their way out.
bool Listens(const Behaviour& b) { return b.isActiveAndEnabled() && !b.destroying(); }

void CollectReceivers(GameObject& go, Behaviour::HookBits hooks, std::vector<Ref<Behaviour>>& out) {
  for (auto& comp : go.components())
    if (comp->overrides(hooks) && Listens(*comp)) out.emplace_back(comp.get());
}

}  // namespace

void Impl::DeliverSide(const Event& e, bool sideA) {
  Collider* self = sideA ? e.a.get() : e.b.get();
  Collider* other = sideA ? e.b.get() : e.a.get();
  if (!self || !other) return;
  // The buffers are this world's, taken for the call and handed back after: a callback that
  // somehow led to another delivery would find them empty and make its own.
  std::vector<Ref<Behaviour>> receivers = std::move(receiverBuffer);
  receivers.clear();
  constexpr Behaviour::HookBits kTrigger[] = {Behaviour::kTriggerEnterHook, Behaviour::kTriggerStayHook,
                                               Behaviour::kTriggerExitHook};
  constexpr Behaviour::HookBits kCollision[] = {Behaviour::kCollisionEnterHook, Behaviour::kCollisionStayHook,
                                                 Behaviour::kCollisionExitHook};
  const Behaviour::HookBits hooks = (e.trigger ? kTrigger : kCollision)[static_cast<int>(e.phase)];
  GameObject& own = self->gameObject();
  CollectReceivers(own, hooks, receivers);
  if (GameObject* bodyObject = sideA ? e.bodyA.get() : e.bodyB.get(); bodyObject && bodyObject != &own)
    CollectReceivers(*bodyObject, hooks, receivers);
  if (receivers.empty()) {
    receiverBuffer = std::move(receivers);
    return;
  }

  if (e.trigger) {
    for (auto& r : receivers) {
      Behaviour* b = r.get();
      if (!b || !Listens(*b) || !e.a || !e.b) continue;
      switch (e.phase) {
        case Phase::Enter: b->OnTriggerEnter(*other); break;
        case Phase::Stay: b->OnTriggerStay(*other); break;
        case Phase::Exit: b->OnTriggerExit(*other); break;
      }
    }
    receivers.clear();
    receiverBuffer = std::move(receivers);
    return;
  }

  Collision c;
  c.collider = other;
  c.rigidbody = other->attachedRigidbody();
  c.relativeVelocity = V3(sideA ? e.velB - e.velA : e.velA - e.velB);
  c.contacts = std::move(contactBuffer);
  c.contacts.clear();
  for (const RawContact& rc : e.contacts)
    c.contacts.push_back({V3(rc.point), V3(sideA ? rc.normal : -rc.normal), rc.separation, sideA ? rc.ca : rc.cb,
                          sideA ? rc.cb : rc.ca});
  for (auto& r : receivers) {
    Behaviour* b = r.get();
    if (!b || !Listens(*b) || !e.a || !e.b) continue;
    c.rigidbody = other->attachedRigidbody();
    switch (e.phase) {
      case Phase::Enter: b->OnCollisionEnter(c); break;
      case Phase::Stay: b->OnCollisionStay(c); break;
      case Phase::Exit: b->OnCollisionExit(c); break;
    }
  }
  receivers.clear();
  receiverBuffer = std::move(receivers);
  contactBuffer = std::move(c.contacts);
}

void Impl::Deliver(const Event& e) {
  DeliverSide(e, true);
  DeliverSide(e, false);
}

}  // namespace physics_detail

}  // namespace dw
