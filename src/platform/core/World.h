#pragma once
// The loop: owns every game object and the services, and runs the frame.
//
// One frame, in this order (World::Frame):
//   1. poll input                       (systems' PollInput)
//   2. fixed steps, as many as the scaled clock owes (none at time scale 0), each:
//        pending Starts, every FixedUpdate, then the systems' FixedStep
//        (physics steps the simulation and delivers trigger and collision callbacks)
//   3. pending Starts, every Update
//   4. coroutines whose wait is over
//   5. every LateUpdate
//   6. render                           (systems' Render)
//   7. the GUI pass: BeginGUI, every OnGUI, EndGUI
//   8. end of frame: deferred destroys, then the systems' EndFrame (a pending scene change)
// Components run in the order they were created.
#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Coroutine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/WorldSystem.h"

namespace dw {

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  int NextInstanceID() { return ++instanceIDs_; }

  // A service of this world, made on first use (with this world if it takes one).
  template <class S>
  S& service() {
    if (S* s = findService<S>()) return *s;
    if constexpr (std::is_constructible_v<S, World&>)
      return emplaceService<S>(*this);
    else
      return emplaceService<S>();
  }
  template <class S>
  S* findService() const {
    const size_t slot = ServiceSlot<S>();
    return slot < serviceSlots_.size() ? static_cast<S*>(serviceSlots_[slot]) : nullptr;
  }
  // Ends a service's life now; nothing when there is none.
  template <class S>
  void removeService() {
    RemoveService(std::type_index(typeid(S)), ServiceSlot<S>());
  }
  template <class S, class... Args>
  S& emplaceService(Args&&... args) {
    auto p = std::make_unique<S>(std::forward<Args>(args)...);
    S& ref = *p;
    RemoveService(std::type_index(typeid(S)), ServiceSlot<S>());
    WorldSystem* sys = nullptr;
    if constexpr (std::is_base_of_v<WorldSystem, S>) sys = &ref;
    AddService(std::type_index(typeid(S)), ServiceSlot<S>(),
               std::shared_ptr<void>(p.release(), [](void* v) { delete static_cast<S*>(v); }), sys);
    return ref;
  }

  // A new object at the origin, active, at the root or under parent. With building set the
  // object stays inert (no hooks) until Spawn is called on its root: loaders use this to fill
  // a whole hierarchy before any Awake runs.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr, bool building = false);
  // Brings a hierarchy made with building = true to life: Awake then OnEnable of each active
  // component, depth first, inside this call.
  void Spawn(GameObject& root);

  // Deferred to the end of the frame: the object (with its children) or component is switched
  // off, gets OnDestroy, and every Ref to it reads null afterwards.
  void Destroy(GameObject& go);
  void Destroy(Behaviour& b);
  // At once, for scene unloads and teardown outside the frame.
  void DestroyImmediate(GameObject& go);

  void DontDestroyOnLoad(GameObject& go);
  bool keptOnLoad(const GameObject& go) const { return go.keepOnLoad_; }

  // First object with this name, active objects before inactive ones.
  GameObject* Find(std::string_view name) const;
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (const Slot& s : behaviours_)
      if (auto* t = dynamic_cast<T*>(s.b); t && s.b->live_) out.push_back(t);
    return out;
  }
  // Every object in creation order (including inactive ones).
  std::vector<GameObject*> objects() const;
  std::vector<GameObject*> rootObjects() const;

  // One whole frame of realDelta seconds.
  void Frame(float realDelta);
  // Runs frames of one fixed step each until `seconds` of scaled time have passed.
  void Simulate(float seconds);

  // The watched transforms that moved or changed layer since the last call (Transform::Watch),
  // each once, in the order they first changed; the list starts again empty. Entries read null
  // for transforms destroyed since. One taker: the physics step.
  std::vector<Ref<Transform>> TakeMovedTransforms();

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

 private:
  friend class GameObject;
  friend class Transform;
  friend class Behaviour;
  friend struct WaitForSeconds;
  friend struct NextFrame;
  friend struct WaitUntil;

  // Components ask for services every frame, many times: each service type has a slot, the
  // same in every world, numbered the first time the type is asked for, and a world keeps its
  // services by slot as well as by type (hashing a type's name each time cost more than most
  // of what the components then did).
  template <class S>
  static size_t ServiceSlot() {
    static const size_t slot = NextServiceSlot();
    return slot;
  }
  static size_t NextServiceSlot();
  void AddService(std::type_index t, size_t slot, std::shared_ptr<void> s, WorldSystem* sys);
  std::vector<WorldSystem*> Systems() const;
  void RemoveService(std::type_index t, size_t slot);

  void Register(Behaviour& b);
  void UpdateActivation(GameObject& go, bool parentActive);
  void Enable(Behaviour& b);
  void Disable(Behaviour& b);
  void MarkDestroying(GameObject& go);
  void ProcessStarts();
  void RunCoroutines();
  void FlushDestroys();
  void DestroyNow(GameObject& go);
  void Compact();

  struct RunningCoroutine {
    Ref<Behaviour> owner;
    Coroutine::Handle handle;
    bool stopped = false;  // destroyed at the next sweep: it may be the one running now
  };
  void DestroyTree(GameObject& go);
  void StartCoroutine(Behaviour& owner, Coroutine co);
  void StopCoroutines(const Behaviour& owner);

  Time time_;
  Random random_;
  int instanceIDs_ = 0;
  double clock_ = 0;  // scaled time owed to the fixed clock
  bool quitRequested_ = false;

  std::vector<std::unique_ptr<GameObject>> objects_;
  // Every component in creation order, with the flag the per-frame loops test (live and
  // started). Each hook also keeps the slots of the components whose class overrides it, in
  // the same order: a loop walks only those (most components, meshes, colliders, lights,
  // override none of the hooks).
  struct Slot {
    Behaviour* b = nullptr;
    bool runs = false;
  };
  enum HookList { kFixedUpdateList, kUpdateList, kLateUpdateList, kOnGUIList, kHookLists };
  template <class Hook>
  void Each(Hook hook, HookList which) {
    const std::vector<uint32_t>& slots = hookSlots_[which];
    const size_t n = slots.size();  // components made by a hook wait for the next pass
    for (size_t i = 0; i < n; ++i)
      if (const Slot& s = behaviours_[slots[i]]; s.runs) (s.b->*hook)();
  }
  void ListHooks(const Behaviour& b);
  std::vector<Slot> behaviours_;
  std::vector<uint32_t> hookSlots_[kHookLists];
  std::vector<Behaviour*> startQueue_;
  std::vector<RunningCoroutine> coroutines_;
  std::vector<Ref<GameObject>> pendingDestroyObjects_;
  std::vector<Ref<Behaviour>> pendingDestroyComponents_;
  bool needsCompact_ = false;
  std::vector<Ref<Transform>> moved_;

  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<void*> serviceSlots_;  // by ServiceSlot: the service, or null
  struct MadeService {
    std::type_index type;
    size_t slot;
  };
  std::vector<MadeService> serviceOrder_;
  std::vector<WorldSystem*> systems_;
};

}  // namespace dw
