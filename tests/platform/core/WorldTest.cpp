/*
 * Drives small worlds frame by frame and checks what components, coroutines and services see, and
 * in what order. HookJournal turns each hook it receives into a text entry in one static log,
 * shared by the tests and worlds of the program. Take() empties that log, so a test calls it just
 * before the step it measures and then reads that step's entries alone. Objects come from
 * CreateObject or from scene JSON given to Load, and Frame or Simulate moves time on. Where values
 * matter more than order, small local components keep counters or lists instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestWorld.h"
#include "platform/data/Reflection.h"

namespace dw {

// Writes every hook it receives into a shared journal, as "name.Hook".
class HookJournal : public Behaviour {
 public:
  // A function-local static outlives the worlds, so hooks that run while a world is torn down
  // still have a log to write to.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  std::string label;
  void Note(const char* hook) { Log().push_back(label.empty() ? gameObject().name + "." + hook : label + "." + hook); }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnGUI() override { Note("OnGUI"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  static void Reflect(auto& t) { t.field("label", &HookJournal::label); }
};
// Registers the class by name, which lets scene JSON ask for "type": "HookJournal".
DW_COMPONENT(HookJournal)

namespace {

using test::TestWorld;
using Journal = std::vector<std::string>;

Journal Take() {
  // A moved-from vector has no promised content; the clear that follows is what makes the log
  // empty for the next step.
  Journal j = std::move(HookJournal::Log());
  HookJournal::Log().clear();
  return j;
}

int Count(const Journal& j, const std::string& s) { return static_cast<int>(std::count(j.begin(), j.end(), s)); }

TEST(World, HookOrderWithinOneFrame) {
  TestWorld t;
  Take();
  t.world.CreateObject("a").AddComponent<HookJournal>();
  EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable"}));
  t.Frame(0.045f);  // two fixed steps are owed, the rest carries over
  // 0.045 s holds two steps of 0.02 s and leaves 0.005 s. The fixed steps come after Start and
  // before the single Update.
  EXPECT_EQ(Take(), (Journal{"a.Start", "a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnGUI"}));
}

TEST(World, FixedStepsFollowTheScaledClock) {
  struct Case {
    float timeScale;
    std::vector<float> frames;
    int fixedSteps;
    int updates;
  };
  // A long frame owes several steps, a leftover carries into the next frame, time scale 0
  // runs none while frames go on, and a stalled frame is cut to the maximum delta.
  const Case cases[] = {
      {1.0f, {0.1f}, 5, 1},
      {1.0f, {0.03f, 0.03f}, 3, 2},
      {0.0f, {0.1f, 0.1f, 0.1f}, 0, 3},
      {0.5f, {0.04f, 0.04f}, 2, 2},
      {1.0f, {5.0f}, 12, 1},
  };
  // With steps of 0.02 s, the first frame of 0.03 s runs one and keeps 0.01 s, the second runs
  // two: three in all. At scale 0.5 a frame of 0.04 s advances 0.02 s, one step. Twelve steps from
  // the 5 s frame mean it was cut to between 0.24 and 0.26 s.
  for (const Case& c : cases) {
    TestWorld t;
    t.world.time().timeScale = c.timeScale;
    t.world.CreateObject("a").AddComponent<HookJournal>();
    Take();
    for (float f : c.frames) t.Frame(f);
    Journal j = Take();
    EXPECT_EQ(Count(j, "a.FixedUpdate"), c.fixedSteps) << "time scale " << c.timeScale;
    EXPECT_EQ(Count(j, "a.Update"), c.updates);
  }
}

// The same time().deltaTime has two meanings: the step length during a fixed step, and the frame
// length again by Update. A frame of 0.05 s gives two steps that read 0.02 and one update that
// reads 0.05.
TEST(World, DeltaTimeInsideAFixedStepIsTheStepLength) {
  struct Probe : Behaviour {
    std::vector<float> fixed, frame;
    void FixedUpdate() override { fixed.push_back(time().deltaTime); }
    void Update() override { frame.push_back(time().deltaTime); }
  };
  TestWorld t;
  auto& p = t.world.CreateObject("p").AddComponent<Probe>();
  t.Frame(0.05f);
  ASSERT_EQ(p.fixed.size(), 2u);
  EXPECT_FLOAT_EQ(p.fixed[0], 0.02f);
  EXPECT_FLOAT_EQ(p.frame[0], 0.05f);
}

TEST(World, SceneObjectsAwakeInFileOrderAndStartBeforeTheFirstUpdate) {
  TestWorld t;
  Take();
  t.Load(R"({"objects": [
      {"name": "a", "components": [{"type": "HookJournal"}],
       "children": [{"name": "child", "components": [{"type": "HookJournal"}]}]},
      {"name": "b", "components": [{"type": "HookJournal"}]},
      {"name": "off", "active": false, "components": [{"type": "HookJournal"}]}]})");
  // Each component gets Awake and OnEnable as a pair before the next is touched, and a parent
  // comes before its children, so child is done before b begins.
  EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable", "child.Awake", "child.OnEnable", "b.Awake", "b.OnEnable"}));
  t.Frame();
  Journal j = Take();
  ASSERT_GE(j.size(), 3u);
  EXPECT_EQ((Journal{j[0], j[1], j[2]}), (Journal{"a.Start", "child.Start", "b.Start"}));
  EXPECT_EQ(Count(j, "off.Awake"), 0);

  // Switched on later: Awake and OnEnable at once, Start before its first update.
  t.Find("off").SetActive(true);
  EXPECT_EQ(Take(), (Journal{"off.Awake", "off.OnEnable"}));
  t.Frame();
  j = Take();
  EXPECT_EQ(j[0], "off.Start");
}

TEST(World, ObjectsMadeDuringUpdateAwakeInsideTheCallAndStartNextFrame) {
  struct Spawner : Behaviour {
    bool done = false;
    void Update() override {
      if (done) return;
      done = true;
      // The two markers bracket the creation calls, so entries between them come from hooks that
      // ran inside those calls.
      HookJournal::Log().push_back("before");
      world().CreateObject("made").AddComponent<HookJournal>();
      HookJournal::Log().push_back("after");
    }
  };
  TestWorld t;
  t.world.CreateObject("s").AddComponent<Spawner>();
  Take();
  t.Frame();
  EXPECT_EQ(Take(), (Journal{"before", "made.Awake", "made.OnEnable", "after"}))
      << "a component made this frame has not started, so it must not update yet";
  t.Frame();
  Journal j = Take();
  EXPECT_EQ(j[0], "made.Start");
}

TEST(World, DestroyIsDeferredToTheFrameEndAndRefsReadNullAfter) {
  TestWorld t;
  GameObject& parent = t.world.CreateObject("p");
  GameObject& child = t.world.CreateObject("c", &parent.transform());
  auto& comp = child.AddComponent<HookJournal>();
  // Destroying the parent alone must turn the refs to the child, its component and its transform
  // null as well.
  Ref<GameObject> rp = &parent, rc = &child;
  Ref<HookJournal> rj = &comp;
  Ref<Transform> rt = &child.transform();
  t.Frame();
  Take();
  t.world.Destroy(parent);
  EXPECT_TRUE(rp && rc && rj) << "still there until the end of the frame";
  t.Frame();
  Journal j = Take();
  // An object marked for destruction still gets its Update in that frame; OnDisable and OnDestroy
  // then close the journal in that order.
  EXPECT_EQ(Count(j, "c.Update"), 1);
  EXPECT_EQ(j[j.size() - 2], "c.OnDisable");
  EXPECT_EQ(j.back(), "c.OnDestroy");
  EXPECT_FALSE(rp);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rj);
  EXPECT_FALSE(rt);
  EXPECT_EQ(t.world.Find("c"), nullptr);
}

TEST(World, DestroyingAComponentKeepsItsObject) {
  TestWorld t;
  GameObject& g = t.world.CreateObject("g");
  auto& c = g.AddComponent<HookJournal>();
  Ref<HookJournal> r = &c;
  t.world.Destroy(c);
  t.Frame();
  EXPECT_FALSE(r);
  EXPECT_EQ(g.GetComponent<HookJournal>(), nullptr);
  EXPECT_TRUE(Ref<GameObject>(&g));
}

TEST(World, FindPrefersActiveObjects) {
  TestWorld t;
  // Made first, so a search that simply took the first match would return it in the later check
  // too.
  GameObject& off = t.world.CreateObject("x");
  off.SetActive(false);
  EXPECT_EQ(t.world.Find("x"), &off) << "an inactive object is still found when it is the only one";
  GameObject& on = t.world.CreateObject("x");
  EXPECT_EQ(t.world.Find("x"), &on);
  EXPECT_EQ(t.world.Find("nobody"), nullptr);
}

TEST(World, ComponentLookupSearchesChildrenDepthFirstAndParents) {
  TestWorld t;
  t.Load(R"({"objects": [{"name": "root", "children": [
      {"name": "a", "children": [{"name": "a1", "components": [{"type": "HookJournal", "label": "deep"}]}]},
      {"name": "b", "components": [{"type": "HookJournal", "label": "shallow"}]}]}]})");
  GameObject& root = t.Find("root");
  // Depth first finishes the subtree of a before looking at b, so a1 wins although it lies a level
  // deeper.
  EXPECT_EQ(root.GetComponentInChildren<HookJournal>()->label, "deep");
  EXPECT_EQ(root.GetComponentsInChildren<HookJournal>().size(), 2u);
  // a1 keeps its own active flag but is inactive through its parent. The search skips it by
  // default; passing true includes it.
  t.Find("a").SetActive(false);
  EXPECT_EQ(root.GetComponentInChildren<HookJournal>()->label, "shallow");
  EXPECT_EQ(root.GetComponentInChildren<HookJournal>(true)->label, "deep");
  // The upward search begins at the object itself, and finds the component although a is still
  // switched off.
  auto* deep = t.Find("a1").GetComponent<HookJournal>();
  EXPECT_EQ(t.Find("a1").GetComponentInParent<HookJournal>(), deep);
}

TEST(World, DeactivationDisablesTheWholeSubtreeOnce) {
  TestWorld t;
  GameObject& p = t.world.CreateObject("p");
  GameObject& c = t.world.CreateObject("c", &p.transform());
  c.AddComponent<HookJournal>();
  c.SetActive(false);
  Take();
  p.SetActive(false);
  EXPECT_TRUE(Take().empty()) << "already inactive child gets no second OnDisable";
  c.SetActive(true);
  EXPECT_TRUE(Take().empty()) << "a child of an inactive parent stays inactive";
  EXPECT_FALSE(c.activeInHierarchy());
  p.SetActive(true);
  EXPECT_EQ(Take(), (Journal{"c.OnEnable"}));
}

// ---- coroutines --------------------------------------------------------------------------------

struct Waiter : Behaviour {
  std::vector<double> wokeAt;
  void Start() override { StartCoroutine(Run()); }
  Coroutine Run() {
    for (;;) {
      // Each wait begins when the last one ended, so the wakes fall near 1, 2 and 3 s of scaled
      // time. They come on a frame, not at an exact moment, hence the tolerance in the first test.
      co_await WaitForSeconds(1.0f);
      wokeAt.push_back(time().time);
    }
  }
};

TEST(Coroutines, WaitOnScaledTimeAndStandStillAtTimeScaleZero) {
  TestWorld t;
  auto& w = t.world.CreateObject("w").AddComponent<Waiter>();
  t.Simulate(2.5f);
  ASSERT_EQ(w.wokeAt.size(), 2u);
  EXPECT_NEAR(w.wokeAt[0], 1.0, 0.021);
  t.world.time().timeScale = 0.0f;
  // These 5 s must use up nothing of the third wait, already about half done. The 0.6 s after them
  // bring the scaled clock to about 3.1 s, enough for one more wake.
  t.Simulate(5.0f);
  EXPECT_EQ(w.wokeAt.size(), 2u);
  t.world.time().timeScale = 1.0f;
  t.Simulate(0.6f);
  EXPECT_EQ(w.wokeAt.size(), 3u);
}

TEST(Coroutines, StopWhenTheirObjectIsSwitchedOffOrDestroyed) {
  TestWorld t;
  GameObject& g = t.world.CreateObject("w");
  auto& w = g.AddComponent<Waiter>();
  t.Simulate(1.1f);
  ASSERT_EQ(w.wokeAt.size(), 1u);
  g.SetActive(false);
  g.SetActive(true);  // Start does not run again, so nothing restarts the routine
  t.Simulate(3.0f);
  EXPECT_EQ(w.wokeAt.size(), 1u);

  GameObject& h = t.world.CreateObject("h");
  h.AddComponent<Waiter>();
  // Leaves the routine inside its first wait, due near 1 s. The 2 s after Destroy pass that
  // moment, so a routine that outlived its component would resume there.
  t.Simulate(0.5f);
  t.world.Destroy(h);
  t.Simulate(2.0f);  // must not resume into a destroyed component
}

TEST(Coroutines, DisablingTheComponentAloneKeepsThemRunning) {
  TestWorld t;
  auto& w = t.world.CreateObject("w").AddComponent<Waiter>();
  // Start has to launch the routine before the component is disabled.
  t.Frame();
  w.SetEnabled(false);
  t.Simulate(1.1f);
  EXPECT_EQ(w.wokeAt.size(), 1u);
}

TEST(Coroutines, CanStopThemselves) {
  struct Quitter : Behaviour {
    int steps = 0;
    void Start() override { StartCoroutine(Run()); }
    Coroutine Run() {
      for (;;) {
        ++steps;
        // The routine stops itself while running, so its body still goes on to the co_await below.
        // Its coroutine frame must stay alive until that suspension, since destroying one that is
        // not suspended is undefined.
        if (steps == 3) StopAllCoroutines();
        co_await NextFrame{};
      }
    }
  };
  TestWorld t;
  auto& q = t.world.CreateObject("q").AddComponent<Quitter>();
  for (int i = 0; i < 10; ++i) t.Frame();
  EXPECT_EQ(q.steps, 3);
}

}  // namespace
}  // namespace dw

namespace dw {
namespace {

// Counts its per-frame hooks; LateOnly overrides one, LateAndMore inherits that and adds one.
class LateOnly : public Behaviour {
 public:
  int late = 0;
  void LateUpdate() override { ++late; }
};
// Overrides FixedUpdate itself and gets LateUpdate from its base, the case a look at the class's
// own members alone would miss.
class LateAndMore : public LateOnly {
 public:
  int fixed = 0;
  void FixedUpdate() override { ++fixed; }
};

// The loop calls only the hooks a class overrides, inherited overrides included, whether the
// component came from AddComponent or from scene data.
TEST(World, EachHookReachesTheClassesThatOverrideIt) {
  EXPECT_EQ(Behaviour::HooksOf<Behaviour>(), 0);
  EXPECT_EQ(Behaviour::HooksOf<LateOnly>(), Behaviour::kLateUpdateHook);
  EXPECT_EQ(Behaviour::HooksOf<LateAndMore>(), Behaviour::kLateUpdateHook | Behaviour::kFixedUpdateHook);
  // Awake, OnEnable, Start, OnDisable and OnDestroy are overridden too, but the mask holds bits
  // for the per-frame hooks alone.
  EXPECT_EQ(Behaviour::HooksOf<HookJournal>(), Behaviour::kFixedUpdateHook | Behaviour::kUpdateHook |
                                                   Behaviour::kLateUpdateHook | Behaviour::kOnGUIHook);

  test::TestWorld t;
  t.Load(R"({ "objects": [ { "name": "fromData", "components": [ { "type": "HookJournal" } ] } ] })");
  GameObject& g = t.world.CreateObject("made");
  auto& late = g.AddComponent<LateOnly>();
  auto& more = g.AddComponent<LateAndMore>();
  Take();
  t.world.Frame(0.02f);
  t.world.Frame(0.02f);
  EXPECT_EQ(late.late, 2);
  EXPECT_EQ(more.late, 2);
  EXPECT_EQ(more.fixed, 2);
  const Journal j = Take();
  for (const char* hook : {"fromData.FixedUpdate", "fromData.Update", "fromData.LateUpdate", "fromData.OnGUI"})
    EXPECT_EQ(std::count(j.begin(), j.end(), std::string(hook)), 2) << hook;
}

// Destroys close the gaps in the component list at the frame's end; the hooks go on reaching
// the components left, and the ones made later, in the order they were made.
TEST(World, HooksKeepCreationOrderOnceDestroyedComponentsAreGone) {
  TestWorld t;
  for (const char* name : {"a", "b", "c"}) t.world.CreateObject(name).AddComponent<HookJournal>();
  // Sits behind the two components that go, so it has to move up when the gaps close. Its final
  // count of 3, one per frame, shows it was neither skipped nor called twice.
  auto& late = t.world.CreateObject("late").AddComponent<LateOnly>();
  t.Frame(0.02f);
  // Two kinds of gap: a goes with its whole object, while b loses just its component.
  t.world.Destroy(*t.world.Find("a"));
  t.world.Destroy(*t.world.Find("b")->GetComponent<HookJournal>());
  t.Frame(0.02f);
  t.world.CreateObject("d").AddComponent<HookJournal>();
  Take();
  t.Frame(0.02f);
  Journal perHook;
  for (const std::string& e : Take())
    if (e.ends_with(".FixedUpdate") || e.ends_with(".Update") || e.ends_with(".LateUpdate") || e.ends_with(".OnGUI"))
      perHook.push_back(e);
  EXPECT_EQ(perHook, (Journal{"c.FixedUpdate", "d.FixedUpdate", "c.Update", "d.Update", "c.LateUpdate", "d.LateUpdate",
                              "c.OnGUI", "d.OnGUI"}));
  EXPECT_EQ(late.late, 3);
}

// Services by type: made once, replaced whole, removed; on the world's way out the last made
// goes first, and one that looks for another as it goes finds the earlier ones only.
struct FirstService {
  int value = 0;
};
// Reports from its destructor what the world can still find. The results go through pointers to
// flags in the test, because the service is gone by the time they are checked.
struct SecondService {
  World& world;
  bool* sawFirst;
  bool* sawItself;
  SecondService(World& w, bool* first, bool* itself) : world(w), sawFirst(first), sawItself(itself) {}
  // Lookups have to work during the world's teardown: the earlier service is still found, while
  // this one is already out of reach by its own type.
  ~SecondService() {
    *sawFirst = world.findService<FirstService>() != nullptr;
    *sawItself = world.findService<SecondService>() != nullptr;
  }
};

TEST(World, ServicesAreFoundReplacedRemovedAndEndLastMadeFirst) {
  // Both start as the opposite of what is expected, so a destructor that does not run fails the
  // test.
  bool sawFirst = false, sawItself = true;
  {
    World w;
    EXPECT_EQ(w.findService<FirstService>(), nullptr);
    w.service<FirstService>().value = 1;
    EXPECT_EQ(w.service<FirstService>().value, 1) << "made once";
    w.emplaceService<FirstService>().value = 2;
    EXPECT_EQ(w.findService<FirstService>()->value, 2) << "replaced whole";
    w.removeService<FirstService>();
    EXPECT_EQ(w.findService<FirstService>(), nullptr);
    World other;
    EXPECT_EQ(other.findService<FirstService>(), nullptr) << "each world has its own";
    // Made again before SecondService, so it must outlive it when w leaves scope at the closing
    // brace.
    w.service<FirstService>();
    w.emplaceService<SecondService>(w, &sawFirst, &sawItself);
  }
  EXPECT_TRUE(sawFirst);
  EXPECT_FALSE(sawItself);
}

}  // namespace
}  // namespace dw
