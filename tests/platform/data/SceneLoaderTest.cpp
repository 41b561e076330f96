/*
 * Loads scene JSON, given inline or by name from the data files, into test worlds and checks
 * either the objects that come out or the one-line DataError that stops the load. FieldSampler is
 * the main subject: its Reflect lists the JSON keys, one good scene sets them all, and the bad
 * scenes show how a fault is reported. A failed load must leave the world as it was. Templates are
 * reached both from scenes and through direct calls, with their own references and errors. The
 * last tests follow SceneManager through immediate, deferred and background loads.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "TestWorld.h"
#include "platform/core/Log.h"
#include "platform/data/DataFiles.h"
#include "platform/data/Reflection.h"

namespace dw {

// A component with one field of every kind scene data can set.
class FieldSampler : public Behaviour {
 public:
  // A plain struct, not a component: its own Reflect lets its keys be read one level down, as in
  // "curve": {"slip": 5}.
  struct Curve {
    float slip = 1, value = 2;
    static void Reflect(auto& t) { t.field("slip", &Curve::slip).field("value", &Curve::value); }
  };
  int count = 4;
  float speed = 1.5f;
  bool flag = false;
  std::string label = "none";
  Vec3 offset;
  Quat turn;
  Color tint;
  Rect area;
  Curve curve;
  std::vector<int> numbers;
  // Set from strings in the data. The string names an object; a Ref to a transform or component
  // then takes that part of it, and the load fails if the object has no such component.
  Ref<GameObject> other;
  Ref<Transform> pivot;
  Ref<FieldSampler> peer;
  std::vector<Ref<GameObject>> list;
  LangText caption;
  TemplateRef car;
  OperationBinding onPress;
  int presses = 0, lastArg = -1;
  void Press(int a) {
    ++presses;
    lastArg = a;
  }
  // The strings are the JSON keys, and a key not listed stops the load; presses and lastArg are
  // left out, so data cannot set them. The op entry lets an OperationBinding call Press by name,
  // and its int parameter is why the data must give an integer "argument".
  static void Reflect(auto& t) {
    t.field("count", &FieldSampler::count)
        .field("speed", &FieldSampler::speed)
        .field("flag", &FieldSampler::flag)
        .field("label", &FieldSampler::label)
        .field("offset", &FieldSampler::offset)
        .field("turn", &FieldSampler::turn)
        .field("tint", &FieldSampler::tint)
        .field("area", &FieldSampler::area)
        .field("curve", &FieldSampler::curve)
        .field("numbers", &FieldSampler::numbers)
        .field("other", &FieldSampler::other)
        .field("pivot", &FieldSampler::pivot)
        .field("peer", &FieldSampler::peer)
        .field("list", &FieldSampler::list)
        .field("caption", &FieldSampler::caption)
        .field("car", &FieldSampler::car)
        .field("onPress", &FieldSampler::onPress)
        .op("Press", &FieldSampler::Press);
  }
};
DW_COMPONENT(FieldSampler)

class SpacedName : public Behaviour {};
// The name used in data can hold a space, which a class name cannot, so it is given separately.
DW_COMPONENT_NAMED(SpacedName, "Spaced Name")

namespace {

using test::TestWorld;

TEST(SceneLoader, ReadsEveryFieldKindAndResolvesReferences) {
  TestWorld t;
  // References come in three forms: "b/inner" is a path of names from the top, "./kid" starts at
  // the object holding the component, and "#second" is an id. Several point into b, which stands
  // later in the file, so they can be resolved only once its objects exist.
  t.Load(R"({"objects": [
    {"name": "a", "id": "first", "tag": "Player", "layer": 2, "position": [1, 2, 3], "rotation": [0, 90, 0],
     "scale": [2, 2, 2],
     "components": [{"type": "FieldSampler", "count": 7, "speed": 2, "flag": true, "label": "hi",
        "offset": [1, 0, 0], "turn": [0, 180, 0], "tint": "#ff000080", "area": [1, 2, 3, 4],
        "curve": {"slip": 5}, "numbers": [1, 2, 3], "other": "b/inner", "pivot": "./kid", "peer": "#second",
        "list": ["#first", "#second"], "caption": ["one", "eins", "uno"], "car": "testCar",
        "onPress": {"object": "#second", "component": "FieldSampler", "operation": "Press", "argument": 3}}],
     "children": [{"name": "kid", "position": [0, 0, 1]}]},
    {"name": "b", "id": "second", "components": [{"type": "FieldSampler", "enabled": false}, {"type": "Spaced Name"}],
     "children": [{"name": "inner"}]}]})");
  GameObject& a = t.Find("a");
  auto* s = a.GetComponent<FieldSampler>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(a.tag, "Player");
  EXPECT_EQ(a.layer(), 2);
  EXPECT_EQ(s->count, 7);
  EXPECT_FLOAT_EQ(s->speed, 2.0f);
  EXPECT_TRUE(s->flag);
  EXPECT_EQ(s->label, "hi");
  // The last two hex digits are alpha: 80 is 128, so about 0.502.
  EXPECT_NEAR(s->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(s->area, Rect(1, 2, 3, 4));
  EXPECT_FLOAT_EQ(s->curve.slip, 5);
  EXPECT_FLOAT_EQ(s->curve.value, 2) << "a field the data leaves out keeps its default";
  EXPECT_EQ(s->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s->other.get(), &t.Find("inner"));
  EXPECT_EQ(s->pivot.get(), &t.Find("kid").transform());
  EXPECT_EQ(s->peer.get(), t.Find("b").GetComponent<FieldSampler>());
  ASSERT_EQ(s->list.size(), 2u);
  EXPECT_EQ(s->list[1].get(), &t.Find("b"));
  EXPECT_EQ(s->caption.Get(2), "uno");
  // Index 2 is the third text; there is no tenth, so the first one is used.
  EXPECT_EQ(s->caption.Get(9), "one");
  EXPECT_EQ(s->car.name, "testCar");
  EXPECT_FALSE(t.Find("b").GetComponent<FieldSampler>()->enabled());
  EXPECT_NE(t.Find("b").GetComponent<SpacedName>(), nullptr);
  // The child's world position follows its parent's rotation and scale.
  Vec3 kid = t.Find("kid").transform().position();
  // Local (0, 0, 1) is scaled to (0, 0, 2), turned 90 degrees about y to (2, 0, 0), then moved by
  // (1, 2, 3) to (3, 2, 3).
  EXPECT_NEAR(kid.x, 3.0f, 1e-5);
  EXPECT_NEAR(kid.z, 3.0f, 1e-5);

  // Calls Press(3) on b's sampler, not on a's, and the call arrives although that component is
  // disabled.
  EXPECT_TRUE(s->onPress.Invoke());
  auto* target = t.Find("b").GetComponent<FieldSampler>();
  EXPECT_EQ(target->presses, 1);
  EXPECT_EQ(target->lastArg, 3);
}

// A scene of `levels` objects, each the only child of the one before.
std::string Nested(int levels) {
  // Nested(2) gives {"objects": [{"name": "n0", "children": [{"name": "n1"}]}]}. Objects stay open
  // while they are written, and the second loop closes them from the inside out; the outermost
  // gets no bracket there because the return closes the top array.
  std::string json = "{\"objects\": [";
  for (int i = 0; i < levels; ++i) json += std::string(i ? ", \"children\": [" : "") + "{\"name\": \"n" + std::to_string(i) + "\"";
  for (int i = 0; i < levels; ++i) json += i + 1 < levels ? "}]" : "}";
  return json + "]}";
}

TEST(SceneLoader, EveryBadInputStopsTheLoadWithOneLineNamingTheSpot) {
  struct Case {
    std::string json;
    // Looked for anywhere in the error text, so a case can leave out the leading scene name.
    const char* message;
  };
  const Case cases[] = {
      {R"({"objects": [{"components": [{"type": "FieldSampler", "count": "four"}]}]})",
       R"(scene "test": /objects/0/components/0/count: expected an integer, got "four")"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "count": 2.5}]}]})",
       "/objects/0/components/0/count: expected an integer, got 2.5"},
      {R"({"objects": [{"components": [{"type": "NoSuchThing"}]}]})",
       R"(/objects/0/components/0/type: unknown component type "NoSuchThing")"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "cuont": 1}]}]})",
       "/objects/0/components/0/cuont: unknown field of FieldSampler"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "other": "#nobody"}]}]})",
       R"(/objects/0/components/0/other: no object "#nobody" in this file)"},
      {R"({"objects": [{"name": "x"}, {"components": [{"type": "FieldSampler", "peer": "x"}]}]})",
       R"(/objects/1/components/0/peer: object "x" has no component of the expected type)"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "offset": [1, 2]}]}]})",
       "/objects/0/components/0/offset: expected [x, y, z], got an array of 2"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "curve": {"grip": 1}}]}]})",
       "/objects/0/components/0/curve/grip: unknown field"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "car": "noSuchCar"}]}]})",
       R"(/objects/0/components/0/car: no template "noSuchCar" in data/templates)"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "caption": {"text": "no.such.key"}}]}]})",
       R"(/objects/0/components/0/caption/text: no text "no.such.key" in data/texts)"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "onPress": {"object": ".", "component": "FieldSampler", "operation": "Jump"}}]}]})",
       R"(/objects/0/components/0/onPress/operation: FieldSampler has no operation "Jump")"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "onPress": {"object": ".", "component": "FieldSampler", "operation": "Press"}}]}]})",
       "/objects/0/components/0/onPress: Press needs an integer \"argument\""},
      {R"({"objects": [{"id": "a"}, {"id": "a"}]})", R"(/objects/1/id: id "a" used twice in this file)"},
      {R"({"objects": [{"layer": 40}]})", "/objects/0/layer: expected a layer from 0 to 31, got 40"},
      {R"({"objects": [{"layer": "Nowhere"}]})", R"(/objects/0/layer: unknown layer "Nowhere")"},
      {R"({"objects": [{"colour": 1}]})", "/objects/0/colour: unknown field of an object"},
      {R"({"objects": [{"template": "noSuchCar"}]})", R"(/objects/0/template: no template "noSuchCar" in data/templates)"},
      {R"({"objects": {}})", "/objects: expected an array of objects"},
      {"{\"objects\": [\n  {\"name\": }\n]}", R"(scene "test": line 2, column 12: not valid JSON)"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "speed": 1e39}]}]})",
       "/objects/0/components/0/speed: expected a number within the float range"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "speed": 1e999}]}]})",
       R"(scene "test": not valid JSON (number overflow parsing '1e999'))"},
      {R"({"objects": [{"position": [0, -4e38, 0]}]})", "/objects/0/position/1: expected a number within the float range"},
      {R"({"objects": [{"components": [{"type": "FieldSampler", "tint": ["1", "0", "0"]}]}]})",
       R"(/objects/0/components/0/tint/0: expected a number, got "1")"},
      {R"({"objects": [{"template": "selfLoop"}]})",
       "/objects/0/children/0/children/0/template: templates hold each other in a loop: selfLoop -> selfLoop"},
      {R"({"objects": [{"name": "outer", "children": [{"template": "loopA"}]}]})",
       "/objects/0/children/0/template: templates hold each other in a loop: loopA -> loopB -> loopA"},
      {Nested(33), "objects nested deeper than 32 levels"},
      {R"({"objects": [{"components": [{"type": "mainSceneScript", "botsCount": 1000}]}]})",
       "/objects/0/components/0/botsCount: expected a number from 0 to 31, got 1000"},
      {R"({"objects": [{"components": [{"type": "mainSceneScript", "botsCount": 2147483647}]}]})",
       "/objects/0/components/0/botsCount: expected a number from 0 to 31, got 2147483647"},
      // The 129th bracket: three before the tag, then the tag's 126th.
      {"{\"objects\": [{\"name\": \"deep\", \"tag\": " + std::string(130, '[') + std::string(130, ']') + "}]}",
       R"(scene "test": line 1, column 163: nested deeper than 128 arrays and objects)"},
  };
  for (const Case& c : cases) {
    // A new world for each case, so the final check for leftover objects is about this load alone.
    TestWorld t;
    try {
      t.Load(c.json);
      ADD_FAILURE() << "loaded: " << c.json;
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << "\n  expected: " << c.message;
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
    }
    EXPECT_TRUE(t.world.objects().empty()) << "nothing is left behind by " << c.json;
  }
}

// The limits hold at the limit itself, and a value of 100 KB makes a message of a line.
TEST(SceneLoader, LimitsAreAtTheirEdgesAndLongValuesAreCutInMessages) {
  TestWorld t;
  // 32 levels, n0 to n31, are allowed, and the test above shows 33 refused. Finding n31 proves the
  // chain was built to its end.
  EXPECT_NO_THROW(t.Load(Nested(32)));
  EXPECT_NE(t.world.Find("n31"), nullptr);
  try {
    // Five brackets are already open before the value, so 123 more reach the limit of 128 exactly.
    t.Load("{\"objects\": [{\"components\": [{\"type\": \"FieldSampler\", \"numbers\": " + std::string(123, '[') +
           std::string(123, ']') + "}]}]}");
  } catch (const DataError& e) {
    // 128 levels of JSON parse; the field itself then refuses arrays where it wants numbers.
    EXPECT_NE(std::string(e.what()).find("/numbers/0: expected an integer"), std::string::npos) << e.what();
  }
  const std::string huge(100000, 'q');
  // The long text stands where an error would quote it: as a component type, as a key of an object
  // and as a template name.
  for (const std::string& json : {R"({"objects": [{"components": [{"type": ")" + huge + R"("}]}]})",
                                   R"({"objects": [{")" + huge + R"(": 1}]})",
                                   R"({"objects": [{"components": [{"type": "FieldSampler", "label": 5, "car": ")" + huge + R"("}]}]})"}) {
    try {
      t.Load(json);
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      EXPECT_LT(std::string(e.what()).size(), 700u) << std::string(e.what()).substr(0, 300);
      EXPECT_NE(std::string(e.what()).find(" bytes)"), std::string::npos) << std::string(e.what()).substr(0, 300);
    }
  }
  // Short text comes back unchanged. Longer text ends with its size before the cut: in the next
  // check 79 + 2 + 4 = 85 bytes.
  EXPECT_EQ(ClipForMessage("short"), "short");
  // Cut before a UTF-8 sequence, never inside it: byte 80 starts a two-byte letter.
  EXPECT_EQ(ClipForMessage(std::string(79, 'a') + "\xc3\xbc" + "tail"), std::string(79, 'a') + "... (85 bytes)");
}

TEST(SceneLoader, ABadSceneLeavesTheRunningOneUntouched) {
  TestWorld t;
  t.Load(R"({"objects": [{"name": "keep", "components": [{"type": "FieldSampler"}]}]})");
  // The fault lies inside a component of an otherwise good object, so a load that built as it read
  // would leave "new" behind, and one that cleared the world first would lose "keep".
  EXPECT_THROW(t.Load(R"({"objects": [{"name": "new", "components": [{"type": "FieldSampler", "count": "x"}]}]})"),
               DataError);
  EXPECT_NE(t.world.Find("keep"), nullptr);
  EXPECT_EQ(t.world.Find("new"), nullptr);
  EXPECT_EQ(t.scenes.activeSceneName(), "test");
}

TEST(SceneLoader, TemplatesInstantiateAtAPoseAndInScenes) {
  TestWorld t;
  GameObject* car = t.scenes.Instantiate("testCar", {5, 0, 0}, Quat::Euler(0, 90, 0));
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->name, "testCar");
  EXPECT_NEAR(car->transform().position().x, 5.0f, 1e-5);
  Transform* wheel = car->transform().Find("wheel");
  ASSERT_NE(wheel, nullptr);
  // The template's "./wheel" reference resolved inside the template's own file.
  EXPECT_EQ(car->GetComponent<FieldSampler>()->pivot.get(), wheel);

  std::vector<std::string> errors;
  // The sink holds a reference to the local vector, so the old one must be back before the test
  // ends. It is restored ahead of the ASSERT, which could return early and leave it in place.
  auto old = Log::SetSink([&](LogLevel l, std::string_view m) {
    if (l == LogLevel::Error) errors.emplace_back(m);
  });
  // A missing template gives null and one logged error here; InstantiateOrThrow reports its faults
  // by exception.
  EXPECT_EQ(t.scenes.Instantiate("noSuchCar"), nullptr);
  Log::SetSink(old);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("noSuchCar"), std::string::npos);

  // The name and position given in the scene replace the template's, while the children are added:
  // "placed" has both wheel and extra.
  t.Load(R"({"objects": [{"template": "testCar", "name": "placed", "position": [0, 0, 9],
                          "children": [{"name": "extra"}]}]})");
  GameObject& placed = t.Find("placed");
  EXPECT_NE(placed.transform().Find("wheel"), nullptr);
  EXPECT_NE(placed.transform().Find("extra"), nullptr);
  EXPECT_EQ(t.world.Find("testCar"), nullptr) << "the earlier scene's objects are gone";
}

// The template's file is named however the template is reached, the first time and once it
// is kept.
TEST(SceneLoader, AFaultInATemplateNamesItsFileEveryTime) {
  TestWorld t;
  // Expected at position 0, so the message opens with the template's file even when a scene asked
  // for the template.
  const std::string where = "data/templates/faultySampler.json: /objects/0/components/0/count";
  // The second round meets the template after it has been read once; a failed attempt must not
  // change what the next one reports.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    try {
      t.scenes.InstantiateOrThrow("faultySampler", {}, Quat::Identity());
      ADD_FAILURE() << "instantiated";
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()).find(where), 0u) << e.what();
    }
    try {
      t.Load(R"({"objects": [{"template": "faultySampler"}]})");
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()).find(where), 0u) << e.what();
    }
  }
}

TEST(SceneManager, LoadsBuildListScenesByNameAndAsynchronously) {
  TestWorld t;
  ASSERT_GE(t.scenes.buildList().size(), 2u);
  EXPECT_EQ(t.scenes.buildList()[0], "splash");
  // Takes effect inside the call, as the checks with no frame between show; LoadScene in the last
  // test waits for the frame's end.
  t.scenes.LoadSceneNow("splash");
  EXPECT_EQ(t.scenes.activeSceneIndex(), 0);
  EXPECT_NE(t.world.Find("splash"), nullptr);

  auto op = t.scenes.LoadSceneAsync("sandbox");
  float last = -1;
  bool rose = true;
  // The file is read on another thread: frames go on (here far faster than real ones) until it is in.
  for (int i = 0; i < 5000 && !op->isDone; ++i) {
    // Waiting for the read keeps the loop from using up its 5000 frames before the file is in.
    // That limit makes a load that does not finish fail a check below instead of hanging.
    if (i > 3) t.scenes.WaitForBackgroundRead();  // a few frames first, so the progress is seen between its ends
    t.Frame();
    if (op->progress < last) rose = false;
    last = op->progress;
  }
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(op->error.empty()) << op->error;
  EXPECT_TRUE(rose) << "progress never goes back";
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(t.scenes.activeSceneName(), "sandbox");
  EXPECT_EQ(t.world.Find("splash"), nullptr);

  // An unknown name is settled inside the call: the operation comes back done with its error set,
  // and sandbox stays active.
  auto bad = t.scenes.LoadSceneAsync("notAScene");
  EXPECT_TRUE(bad->isDone);
  EXPECT_NE(bad->error.find("not in data/build.json"), std::string::npos);
  EXPECT_EQ(t.scenes.activeSceneName(), "sandbox");
}

TEST(SceneManager, ObjectsKeptAcrossLoadsSurviveAndOthersGo) {
  TestWorld t;
  t.Load(R"({"objects": [{"name": "kept", "children": [{"name": "kid"}]}, {"name": "gone"}]})");
  t.world.DontDestroyOnLoad(t.Find("kid"));  // marks the whole root
  t.scenes.LoadScene("boot");
  EXPECT_NE(t.world.Find("gone"), nullptr) << "an ordinary load waits for the frame end";
  // The switch happens at the end of this frame. The root "kept" has to survive although the mark
  // was put on its child, since the child lives under it.
  t.Frame();
  EXPECT_NE(t.world.Find("kept"), nullptr);
  EXPECT_NE(t.world.Find("kid"), nullptr);
  EXPECT_EQ(t.world.Find("gone"), nullptr);
  EXPECT_EQ(t.scenes.activeSceneName(), "boot");
}

}  // namespace
}  // namespace dw
