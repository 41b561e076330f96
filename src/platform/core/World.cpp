/*
 * Drives a world frame by frame and owns its objects, coroutines and services. Frame runs the due
 * fixed steps, then the update hooks, coroutines, rendering and GUI, and last the queued destroys.
 * Behaviours sit in numbered slots and the hook lists hold those numbers, so a destroyed behaviour
 * only blanks its slot, and Compact closes the gaps at the end of the frame. Activation calls
 * Awake once, then OnEnable, and queues Start, which ProcessStarts runs ahead of the fixed and
 * frame updates.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <atomic>

namespace dw {

World::World() = default;

World::~World() {
  // Objects go first: their OnDisable and OnDestroy may still talk to services.
  for (size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i] && !objects_[i]->transform().parent()) DestroyNow(*objects_[i]);
  objects_.clear();
  for (auto& rc : coroutines_)
    if (rc.handle) rc.handle.destroy();
  coroutines_.clear();
  systems_.clear();
  // Last made, first gone; a service's slot empties before it goes, so one that asks for
  // another on its way out finds only the living.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) {
    serviceSlots_[it->slot] = nullptr;
    services_.erase(it->type);
  }
}

size_t World::NextServiceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

void World::AddService(std::type_index t, size_t slot, std::shared_ptr<void> s, WorldSystem* sys) {
  if (slot >= serviceSlots_.size()) serviceSlots_.resize(slot + 1, nullptr);
  serviceSlots_[slot] = s.get();
  services_.emplace(t, std::move(s));
  serviceOrder_.push_back({t, slot});
  if (sys) {
    systems_.push_back(sys);
    // Stable, so systems of equal order keep the order they were added in.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](WorldSystem* a, WorldSystem* b) { return a->order() < b->order(); });
  }
}

void World::RemoveService(std::type_index t, size_t slot) {
  auto it = services_.find(t);
  if (it == services_.end()) return;
  serviceSlots_[slot] = nullptr;
  // The WorldSystem base may lie at another address than the object the service pointer names;
  // dynamic_cast to void* finds the start of the whole object. This must run before the service is
  // erased, as that may free it.
  systems_.erase(std::remove_if(systems_.begin(), systems_.end(),
                                [&](WorldSystem* s) { return static_cast<void*>(s) == it->second.get() ||
                                                             dynamic_cast<void*>(s) == it->second.get(); }),
                 systems_.end());
  std::erase_if(serviceOrder_, [&](const MadeService& m) { return m.type == t; });
  services_.erase(it);
}

// ---- objects ---------------------------------------------------------------------------------

GameObject& World::CreateObject(std::string name, Transform* parent, bool building) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& go = *objects_.back();
  go.index_ = objects_.size() - 1;
  // A child of an unfinished object is unfinished too: it stays inactive and Find passes over it
  // until Spawn.
  go.building_ = building || (parent && parent->gameObject().building_);
  if (parent) {
    go.transform_.parent_ = parent;
    parent->children_.push_back(&go.transform_);
  }
  go.activeInHierarchy_ = !go.building_ && (!parent || parent->gameObject().activeInHierarchy_);
  return go;
}

// Clears building_ across the whole tree before activating anything, since UpdateActivation holds
// a building object inactive and the first Awake may already look for objects deeper down.
void World::Spawn(GameObject& root) {
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->building_ = false;
    for (Transform* c : g->transform_.children()) stack.push_back(&c->gameObject());
  }
  Transform* p = root.transform_.parent();
  UpdateActivation(root, p ? p->gameObject().activeInHierarchy_ : true);
}

void World::Register(Behaviour& b) {
  b.index_ = behaviours_.size();
  behaviours_.push_back({&b, false});
  ListHooks(b);
}

void World::ListHooks(const Behaviour& b) {
  constexpr uint16_t bits[kHookLists] = {Behaviour::kFixedUpdateHook, Behaviour::kUpdateHook,
                                        Behaviour::kLateUpdateHook, Behaviour::kOnGUIHook};
  for (int h = 0; h < kHookLists; ++h)
    if (b.hooks_ & bits[h]) hookSlots_[h].push_back(static_cast<uint32_t>(b.index_));
}

void World::UpdateActivation(GameObject& go, bool parentActive) {
  bool now = !go.building_ && go.activeSelf_ && parentActive;
  if (now == go.activeInHierarchy_) return;
  go.activeInHierarchy_ = now;
  if (now) {
    // By index: an Awake may add components to its own object.
    for (size_t i = 0; i < go.components_.size() && go.activeInHierarchy_; ++i) {
      Behaviour& b = *go.components_[i];
      // Set before the call and kept for life: switching the object off and on again gives no
      // second Awake.
      if (!b.awoken_) {
        b.awoken_ = true;
        b.Awake();
      }
      if (b.enabled_ && !b.live_ && go.activeInHierarchy_) Enable(b);
    }
  } else {
    for (size_t i = 0; i < go.components_.size(); ++i) {
      Behaviour& b = *go.components_[i];
      if (b.live_) Disable(b);
      // Stopped for good: switching the object on again does not resume them.
      StopCoroutines(b);
    }
  }
  // A copy, because the hooks reached from here may add or reparent children.
  std::vector<Transform*> children = go.transform_.children();
  for (Transform* c : children) UpdateActivation(c->gameObject(), go.activeInHierarchy_);
}

// On a first enabling runs stays false, and ProcessStarts turns it on after Start. startSlot_ lets
// a destroy blank the queued entry directly.
void World::Enable(Behaviour& b) {
  b.live_ = true;
  behaviours_[b.index_].runs = b.started_;
  b.OnEnable();
  if (!b.started_ && !b.startQueued_) {
    b.startQueued_ = true;
    b.startSlot_ = startQueue_.size();
    startQueue_.push_back(&b);
  }
}

// A Start still queued stays in the queue; ProcessStarts drops it if the behaviour is not live by
// then, and the next Enable queues it anew.
void World::Disable(Behaviour& b) {
  b.live_ = false;
  behaviours_[b.index_].runs = false;
  b.OnDisable();
}

// Marks the whole tree at once but leaves OnDisable, OnDestroy and the freeing to FlushDestroys,
// so the caller can go on using the object in the meantime.
void World::Destroy(GameObject& go) {
  if (go.destroying_) return;
  MarkDestroying(go);
  pendingDestroyObjects_.emplace_back(&go);
}

void World::Destroy(Behaviour& b) {
  if (b.destroying_) return;
  b.destroying_ = true;
  pendingDestroyComponents_.emplace_back(&b);
}

void World::MarkDestroying(GameObject& go) {
  go.destroying_ = true;
  for (auto& c : go.components_) c->destroying_ = true;
  for (Transform* c : go.transform_.children()) MarkDestroying(c->gameObject());
}

void World::DestroyImmediate(GameObject& go) {
  MarkDestroying(go);
  // The slots are compacted at the end of the frame: compacting here would make destroying
  // every object of a scene, one root at a time, cost the square of their number.
  DestroyNow(go);
}

void World::DestroyNow(GameObject& go) {
  if (!go.alive()) return;
  // The whole tree is disabled while still linked, so OnDisable hooks can still reach parents and
  // children.
  UpdateActivation(go, false);
  DestroyTree(go);
  needsCompact_ = true;
}

void World::DestroyTree(GameObject& go) {
  // The children leave with their parent: taking the list whole spares each of them a search
  // of its siblings.
  std::vector<Transform*> children = std::move(go.transform_.children_);
  go.transform_.children_.clear();
  for (Transform* c : children) {
    // With parent_ cleared the child's own Detach does nothing; its tracked count leaves the
    // ancestors as part of go's count, in go's Detach.
    c->parent_ = nullptr;
    DestroyTree(c->gameObject());
  }
  for (auto& c : go.components_) {
    Behaviour& b = *c;
    StopCoroutines(b);
    if (b.awoken_) b.OnDestroy();
    behaviours_[b.index_] = {};
    // A start still queued is blanked in its slot, not searched for in the queue.
    if (b.startQueued_) startQueue_[b.startSlot_] = nullptr;
    b.Kill();
  }
  go.transform_.Detach();
  go.transform_.Kill();
  go.Kill();
  objects_[go.index_].reset();
}

void World::FlushDestroys() {
  // OnDisable and OnDestroy may queue further destroys; those land in the emptied lists and are
  // handled by another round.
  while (!pendingDestroyComponents_.empty() || !pendingDestroyObjects_.empty()) {
    auto comps = std::move(pendingDestroyComponents_);
    pendingDestroyComponents_.clear();
    for (auto& r : comps) {
      Behaviour* b = r.get();
      if (!b) continue;
      if (b->live_) Disable(*b);
      StopCoroutines(*b);
      if (b->awoken_) b->OnDestroy();
      behaviours_[b->index_] = {};
      if (b->startQueued_) startQueue_[b->startSlot_] = nullptr;
      b->Kill();
      auto& list = b->owner_->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == b; }), list.end());
      needsCompact_ = true;
    }
    auto objs = std::move(pendingDestroyObjects_);
    pendingDestroyObjects_.clear();
    for (auto& r : objs)
      if (GameObject* g = r.get()) DestroyNow(*g);
  }
}

// With slots A, blank, C, the last moves from 2 to 1. The hook lists store such numbers and are
// rebuilt from scratch, which is why this waits until no hook list is being walked.
void World::Compact() {
  objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->index_ = i;
  behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), [](const Slot& s) { return !s.b; }),
                    behaviours_.end());
  for (auto& slots : hookSlots_) slots.clear();
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    behaviours_[i].b->index_ = i;
    ListHooks(*behaviours_[i].b);
  }
  needsCompact_ = false;
}

void World::DontDestroyOnLoad(GameObject& go) { go.transform().root().gameObject().keepOnLoad_ = true; }

GameObject* World::Find(std::string_view name) const {
  // Active objects are searched first, inactive ones only if none of them matches.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& o : objects_)
      if (o && !o->building_ && o->activeInHierarchy_ == (pass == 0) && o->name == name) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::objects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o && !o->building_) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> World::rootObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o && !o->building_ && !o->transform().parent()) out.push_back(o.get());
  return out;
}

// Clearing listed_ lets the next move enter a transform again; without it later moves would go
// unreported.
std::vector<Ref<Transform>> World::TakeMovedTransforms() {
  std::vector<Ref<Transform>> out = std::move(moved_);
  moved_.clear();
  for (const Ref<Transform>& t : out)
    if (Transform* live = t.get()) live->listed_ = false;
  return out;
}

// ---- coroutines ------------------------------------------------------------------------------

void World::StartCoroutine(Behaviour& owner, Coroutine co) {
  // The routine is resumed at once, and only one that is still unfinished afterwards is kept. For
  // an inactive owner it is destroyed without being resumed.
  Coroutine::Handle h = co.release();
  if (!h) return;
  if (!owner.gameObject().activeInHierarchy()) {
    h.destroy();
    return;
  }
  h.promise().world = this;
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  coroutines_.push_back({Ref<Behaviour>(&owner), h});
}

// Marks only, because the routine may be the one now running and its frame cannot be destroyed
// under it. Must be called before the owner's Kill, after which its Ref reads null and matches
// nothing.
void World::StopCoroutines(const Behaviour& owner) {
  for (auto& rc : coroutines_)
    if (rc.handle && rc.owner.get() == &owner) rc.stopped = true;
}

void World::RunCoroutines() {
  // Routines started during this pass lie beyond n and wait for the next one. Access is by index
  // because they may make the vector reallocate.
  size_t n = coroutines_.size();
  for (size_t i = 0; i < n; ++i) {
    if (coroutines_[i].stopped || !coroutines_[i].handle) continue;
    Behaviour* owner = coroutines_[i].owner.get();
    if (!owner || !owner->gameObject().activeInHierarchy()) {
      coroutines_[i].stopped = true;
      continue;
    }
    auto h = coroutines_[i].handle;
    auto& p = h.promise();
    // The tolerance absorbs float steps that sum to a hair under the wake time.
    if (time_.frameCount < p.wakeFrame || time_.time < p.wakeTime - 1e-6) continue;
    if (p.until) {
      if (!p.until()) continue;
      p.until = nullptr;
    }
    h.resume();
    if (h.done()) coroutines_[i].stopped = true;
  }
  // Sweep: a routine may have been stopped while it was the one running.
  for (auto& rc : coroutines_)
    if (rc.stopped && rc.handle) {
      rc.handle.destroy();
      rc.handle = {};
    }
  coroutines_.erase(std::remove_if(coroutines_.begin(), coroutines_.end(), [](auto& rc) { return !rc.handle; }),
                    coroutines_.end());
}

// ---- the frame -------------------------------------------------------------------------------

void World::ProcessStarts() {
  // By index, in place: a Start may queue more starts (appended, run in this pass) or destroy
  // a behaviour still queued (its slot is blanked), so every slot stays where it was put.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Behaviour* b = startQueue_[i];
    if (!b) continue;
    b->startQueued_ = false;
    if (b->live_ && !b->started_) {
      b->started_ = true;
      b->Start();
      // Start may have switched the behaviour off, so live_ is read again.
      behaviours_[b->index_].runs = b->live_;
    }
  }
  startQueue_.clear();
}

// A copy: a hook may make a new service (and so a new system) while the list is walked.
std::vector<WorldSystem*> World::Systems() const { return systems_; }

void World::Frame(float realDelta) {
  ++time_.frameCount;
  time_.unscaledDeltaTime = realDelta;
  time_.unscaledTime += realDelta;
  for (WorldSystem* s : Systems()) s->PollInput();

  float dt = std::min(realDelta, time_.maximumDeltaTime) * time_.effectiveTimeScale();
  double target = clock_ + dt;
  const float step = time_.fixedDeltaTime;
  // With fixedTime 0.04, target 0.066 and a step of 0.02, one step runs to 0.06 and the remaining
  // 0.006 counts towards the next frame. The small tolerance absorbs rounding, and a step of zero
  // or less runs none instead of looping forever.
  while (step > 0 && time_.fixedTime + step <= target + 1e-9) {
    time_.fixedTime += step;
    time_.time = time_.fixedTime;
    time_.deltaTime = step;
    time_.inFixedStep = true;
    ProcessStarts();
    Each(&Behaviour::FixedUpdate, kFixedUpdateList);
    for (WorldSystem* s : Systems()) s->FixedStep(step);
  }
  time_.inFixedStep = false;
  // clock_ holds the frame clock apart, since the loop above sets time_.time to the fixed clock.
  clock_ = target;
  time_.time = clock_;
  time_.deltaTime = dt;

  ProcessStarts();
  Each(&Behaviour::Update, kUpdateList);
  RunCoroutines();
  Each(&Behaviour::LateUpdate, kLateUpdateList);

  for (WorldSystem* s : Systems()) s->Render();
  for (WorldSystem* s : Systems()) s->BeginGUI();
  Each(&Behaviour::OnGUI, kOnGUIList);
  for (WorldSystem* s : Systems()) s->EndGUI();

  FlushDestroys();
  for (WorldSystem* s : Systems()) s->EndFrame();
  if (needsCompact_) Compact();
}

void World::Simulate(float seconds) {
  // One second at a 0.02 step gives 50 frames; rounding to nearest absorbs float error in the
  // quotient. The frames pass real time, so timeScale and pause holds still apply.
  long frames = std::lround(seconds / time_.fixedDeltaTime);
  for (long i = 0; i < frames; ++i) Frame(time_.fixedDeltaTime);
}

}  // namespace dw
