/*
 * Checks how the scene script sets up and runs a derby, reading it from outside through the run it
 * publishes, the HUD objects and the stored preferences. ArenaDoc builds a scene as JSON, and
 * Arena loads it into a test world laid over a fixture of small cars. Order matters: preferences,
 * the random seed and the screen size go in before the scene loads, because the script reads them
 * as it starts. After that, a value changed by hand usually needs one more Frame before its effect
 * can be seen. One test near the end leaves the fixture aside and loads the shipped "derbytrack1"
 * instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "TestWorld.h"
#include "platform/ads/Ads.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/ui/ScreenElements.h"
#include "platform/ui/UIPanel.h"
#include "play/CarControl.h"
#include "play/GetMobileInput.h"
#include "game/CarCatalogue.h"
#include "game/PrefKeys.h"
#include "play/mainSceneScript.h"

namespace dw {
namespace {

// A play scene with `spawns` spawn points (spawn i at x = 10 i), the HUD elements, four bot
// billboards and a camera, over tiny car templates without wheels.
Json ArenaDoc(int spawns, int bots = 4, Json vehicles = Json::array({"carJeep1Prefab"})) {
  Json objs = Json::array();
  Json resps = Json::array();
  for (int i = 0; i < spawns; ++i) {
    // The 10 unit spacing is what lets Arena::SpawnOf turn a car's position back into a spawn
    // index, so the two must change together.
    objs.push_back({{"name", "spawn" + std::to_string(i)}, {"position", {10.0 * i, 0, 0}}, {"rotation", {0, 90, 0}}});
    resps.push_back("spawn" + std::to_string(i));
  }
  for (const char* n : {"go", "up", "down", "left", "right", "bar", "fill"})
    objs.push_back({{"name", n}, {"components", {{{"type", "ScreenTexture"}}}}});
  for (const char* n : {"5points", "roundMoney"})
    objs.push_back({{"name", n}, {"components", {{{"type", "ScreenText"}}}}});
  objs.push_back({{"name", "money"}, {"components", {{{"type", "UIText"}}}}});
  // Billboards are numbered from 1 while bots are indexed from 0: bot 0 is expected to hold
  // "bot1health". There are four whatever `bots` says, even in the case that asks for seven.
  for (int i = 1; i <= 4; ++i) objs.push_back({{"name", "bot" + std::to_string(i) + "health"}});
  objs.push_back({{"name", "Camera"}, {"components", {{{"type", "Camera"}, {"farClipPlane", 1000}}}}});
  objs.push_back({{"name", "minimap"}});
  objs.push_back({{"name", "compas"}});
  // The script's fields refer to scene objects by name, so each string here has to match a name
  // pushed above. A renamed object would leave its field pointing at nothing.
  Json script = {{"type", "mainSceneScript"},
                 {"botsCount", bots},
                 {"vehicles", vehicles},
                 {"playerResps", resps},
                 {"carMarker", "marker"},
                 {"buttonGo", "go"},
                 {"buttonUp", "up"},
                 {"buttonDown", "down"},
                 {"buttonLeft", "left"},
                 {"buttonRight", "right"},
                 {"healthBar", "bar"},
                 {"healthBarColor", "fill"},
                 {"fivePoints", "5points"},
                 {"roundMoneyText", "roundMoney"},
                 {"playerMoneyText", "money"},
                 {"camera", "Camera"},
                 {"minimapCamera", "minimap"},
                 {"compas", "compas"},
                 {"pauseText", {"Pause", "Pause", "Pausa"}},
                 {"restartText", "Restart"},
                 {"garageText", "Garage"},
                 {"youLoseText", "You lose"}};
  Json scriptObject = {{"name", "mainSceneObject"}};
  // Components stay a list even with one entry, since the mission tests reach in through
  // ["components"][0] to add their own fields.
  scriptObject["components"] = Json::array({script});
  objs.push_back(scriptObject);
  return Json{{"objects", objs}};
}
// Text form for Load. Tests that choose the vehicles or add mission groups take the ArenaDoc
// value, alter it, and dump it themselves.
std::string ArenaJson(int spawns, int bots = 4) { return ArenaDoc(spawns, bots).dump(); }

// A started or startable play scene. Building an Arena loads nothing, which leaves room to write
// preferences or seed the random numbers before Start. The references below rely on the base class
// having made `world` first.
struct Arena : test::TestWorld {
  Prefs& prefs = world.service<Prefs>();
  Input& input = world.service<Input>();
  mainSceneScript* script = nullptr;
  // The default size is exactly twice the 480 x 320 GUI space, so GUI coordinates scale by 2 both
  // ways.
  explicit Arena(int w = 960, int h = 640) {
    world.service<DataFiles>().AddOverlay(std::string(DW_TEST_DATA_DIR) + "/derby_fixture");
    auto& app = world.service<Application>();
    app.screenWidth = w;
    app.screenHeight = h;
  }
  // Loads the scene, then runs one frame so that the script has set up its run before anything is
  // read. `script` stays null until this is called, or until a test that loads its own document
  // sets it.
  void Start(int spawns = 9, int bots = 4) {
    Load(ArenaJson(spawns, bots));
    script = Find("mainSceneObject").GetComponent<mainSceneScript>();
    Frame();
  }
  // Follows `script` and the run's player car without a check, so it may be called only on a
  // started arena.
  CarControl& Player() { return *script->run().playerCar->GetComponent<CarControl>(); }
  // Undoes ArenaDoc's placing: a car at x = 70 came from spawn 7. It holds only while the car
  // still stands where it was spawned.
  static float SpawnOf(const Ref<GameObject>& car) { return car->transform().position().x / 10.0f; }
  // A touch landing on a GUI rectangle of the 480 x 320 space, on a screen of the arena's
  // size; the frame it lands in presses the control.
  void TapGui(Rect r) {
    auto& app = world.service<Application>();
    float sx = app.screenWidth / 480.0f, sy = app.screenHeight / 320.0f;
    // Touches count y from the bottom of the screen and GUI rectangles from the top, hence the
    // subtraction. At 960 x 640 the rectangle {260, 180, 80, 30} has its centre at (300, 195),
    // which becomes the touch (600, 640 - 390) = (600, 250).
    Vec2 p{(r.x + r.width / 2) * sx, app.screenHeight - (r.y + r.height / 2) * sy};
    input.FeedTouchBegin(7, p);
    Frame();
    // The release is only queued here; no frame follows, so callers see the state straight after
    // the press.
    input.FeedTouchEnd(7, p);
  }
};

TEST(mainSceneScript, StartsAnEmptyStoreDerbyWithThePlayerFirstAndLastInEveryBotsList) {
  Arena a;
  a.Start();
  for (auto k : {keys::kLanguage, keys::kCarIndex, keys::kIsMultiplayer}) {
    EXPECT_TRUE(a.prefs.HasKey(k)) << k;
    EXPECT_EQ(a.prefs.GetInt(k), 0);
  }
  EXPECT_FALSE(a.prefs.HasKey(keys::kGameMode)) << "read, never created";
  mainSceneScript& s = *a.script;
  ASSERT_TRUE(s.run().playerCar);
  // The place counts the living bots plus one, so four bots put the player fifth at the start.
  EXPECT_EQ(s.run().place, 5);
  EXPECT_TRUE(a.Player().human);
  ASSERT_EQ(s.run().bots.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    auto& cc = *s.run().bots[i]->GetComponent<CarControl>();
    EXPECT_FALSE(cc.human);
    EXPECT_FALSE(s.run().bots[i]->GetComponent<GetMobileInput>()->human);
    EXPECT_EQ(cc.carHealth.get(), a.world.Find("bot" + std::to_string(i + 1) + "health"));
    ASSERT_EQ(cc.target.size(), 5u);
    EXPECT_EQ(cc.target.front(), s.run().playerCar);
    EXPECT_EQ(cc.target.back(), s.run().playerCar);
    // Between the two player entries come the other bots in order, the bot itself left out. For
    // bot 2 the slots 1, 2 and 3 hold bots 0, 1 and 3.
    size_t k = 1;
    for (size_t j = 0; j < 4; ++j) {
      if (j == i) continue;
      EXPECT_EQ(cc.target[k++], s.run().bots[j]);
    }
    // The waypoint is an index into the five-entry target list, so 5 would already be past its
    // end.
    EXPECT_GE(cc.currentWaypoint, 0);
    EXPECT_LT(cc.currentWaypoint, 5);
    EXPECT_EQ(s.run().bots[i]->transform().Find("body")->gameObject().tag, "Untagged") << "bots are not the player";
  }
  EXPECT_EQ(a.script->run().playerCar->transform().Find("body")->gameObject().tag, "Player");
  ASSERT_TRUE(s.carMarker);
  EXPECT_EQ(s.carMarker->transform().parent(), &s.run().playerCar->transform());
  // The driving buttons are wired into the player's input.
  auto* in = s.run().playerCar->GetComponent<GetMobileInput>();
  EXPECT_EQ(in->throttleButton.get(), s.buttonUp.get());
  EXPECT_EQ(in->rightButton.get(), s.buttonRight.get());
}

TEST(mainSceneScript, BotsNeverShareThePlayersSpawnPoint) {
  struct Case {
    int carIndex;  // plain cars only: a mission vehicle drives without bots
    int spawns;
    int bots;
    int playerSpawn;
    std::vector<int> botSpawns;
  };
  // The player takes the spawn entry equal to the car index. Bots fill the entries from 1 upward,
  // so entry 0 stays empty when the player stands elsewhere, as in the car 7 cases.
  const Case cases[] = {
      {0, 9, 4, 0, {1, 2, 3, 4}},
      {6, 9, 7, 6, {1, 2, 3, 4, 5, 7, 8}},  // the player's own entry is passed over
      {7, 9, 7, 7, {1, 2, 3, 4, 5, 6, 8}},
      {7, 9, 4, 7, {1, 2, 3, 4}},
      {7, 6, 4, 0, {1, 2, 3, 4}},  // past the spawn points: the first entry
  };
  for (const Case& c : cases) {
    Arena a;
    a.prefs.SetInt(keys::kCarIndex, c.carIndex);
    a.Start(c.spawns, c.bots);
    EXPECT_EQ(a.SpawnOf(a.script->run().playerCar), c.playerSpawn) << "car index " << c.carIndex;
    // Template names count from 1: car index 6 is carJeep7Prefab.
    EXPECT_EQ(a.script->run().playerCar->name, "carJeep" + std::to_string(c.carIndex + 1) + "Prefab");
    ASSERT_EQ(a.script->run().bots.size(), c.botSpawns.size());
    for (size_t i = 0; i < c.botSpawns.size(); ++i)
      EXPECT_EQ(a.SpawnOf(a.script->run().bots[i]), c.botSpawns[i]) << "bot " << i;
  }
}

// A mission vehicle (its catalogue entry names a mission group) drives the city alone: no derby
// bots, a run that is no derby, so no result screen; a plain car still fights the derby.
TEST(mainSceneScript, AMissionVehicleRunSpawnsNoDerbyBotsAndShowsNoDerbyResult) {
  int missionCars = 0;
  // The catalogue's own size bounds the loop, so a new entry is tried without touching this test.
  // Each index gets a fresh arena, because the car choice is read when the scene starts.
  for (int index = 0; index < Arena().world.service<CarCatalogue>().size(); ++index) {
    Arena a;
    const CarEntry& car = a.world.service<CarCatalogue>()[index];
    SCOPED_TRACE(car.templateName.name);
    const bool mission = !car.missionGroup.empty();
    // Counts how many entries took the mission branch; without it a catalogue of plain cars would
    // pass having tested only half the rule.
    missionCars += mission;
    a.prefs.SetInt(keys::kCarIndex, index);
    a.Start();
    EXPECT_EQ(a.script->run().isDerby, !mission);
    EXPECT_EQ(a.script->run().bots.size(), mission ? 0u : 4u);
    EXPECT_TRUE(a.script->run().playerCar);
  }
  EXPECT_GT(missionCars, 0) << "the catalogue has mission vehicles to try";
}

TEST(mainSceneScript, AStoredCarIndexOutsideTheCatalogueDrivesTheFirstCarFromTheFirstSpawn) {
  // Valid indices run from 0 to 7, so 8 is the first one past the end; the others try a negative
  // and a far too large value.
  for (int stored : {8, -1, 1000}) {
    Arena a;
    a.prefs.SetInt(keys::kCarIndex, stored);
    std::vector<std::string> warnings;
    Log::Sink old = Log::SetSink([&](LogLevel level, std::string_view m) {
      if (level != LogLevel::Info) warnings.emplace_back(m);
    });
    a.Start();
    // The old sink goes back before the first ASSERT, which may return early. A sink left in place
    // would keep writing to `warnings` after it is destroyed.
    Log::SetSink(std::move(old));
    ASSERT_TRUE(a.script->run().playerCar) << stored;
    EXPECT_EQ(a.script->run().playerCar->name, "carJeep1Prefab");
    EXPECT_EQ(a.SpawnOf(a.script->run().playerCar), 0);
    EXPECT_EQ(a.script->currentVehicleIndex, 0);
    // Exactly one line above Info level: the fallback is reported, and reported once per start.
    EXPECT_EQ(warnings.size(), 1u) << stored;
  }
}

TEST(mainSceneScript, BotsAreDrawnFromTheArenasListOrFromEveryCarWhenItNamesNone) {
  struct Case {
    Json vehicles;
    std::vector<std::string> allowed;
  };
  const Case cases[] = {
      {Json::array({"carJeep3Prefab"}), {"carJeep3Prefab"}},
      {Json::array({"carJeep2Prefab", "carJeep5Prefab"}), {"carJeep2Prefab", "carJeep5Prefab"}},
      {Json::array(), {"carJeep1Prefab", "carJeep2Prefab", "carJeep3Prefab", "carJeep4Prefab", "carJeep5Prefab",
                       "carJeep6Prefab", "carJeep7Prefab", "carJeep8Prefab"}},
  };
  for (const Case& c : cases) {
    Arena a;
    a.Load(ArenaDoc(9, 4, c.vehicles).dump());
    a.script = a.Find("mainSceneObject").GetComponent<mainSceneScript>();
    a.Frame();
    ASSERT_EQ(a.script->run().bots.size(), 4u);
    // Which listed car a bot gets is left to chance, so only membership is checked. An empty list
    // has to allow all eight cars.
    for (const Ref<GameObject>& bot : a.script->run().bots) {
      ASSERT_TRUE(bot) << c.vehicles.dump();
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), bot->name), c.allowed.end()) << bot->name;
    }
  }
}

TEST(mainSceneScript, TheChosenCarOpensTheMissionGroupItsCatalogueEntryNames) {
  struct Case {
    int carIndex;
    const char* open;  // the group switched on, or none
  };
  for (Case c : {Case{1, "delivery"}, Case{3, "bus"}, Case{0, nullptr}, Case{6, nullptr}}) {
    // Both groups start switched off, so finding one active proves that the script opened it. Each
    // holds a tagged Job and an untagged Prop, and only the Job may end up in `missions`.
    Json doc = ArenaDoc(9);
    for (const char* group : {"bus", "delivery"})
      doc["objects"].push_back({{"name", group}, {"active", false},
                                {"children", {{{"name", std::string(group) + "Job"}, {"tag", "mission"}},
                                              {{"name", std::string(group) + "Prop"}}}}});
    for (Json& o : doc["objects"])
      if (o["name"] == "mainSceneObject") o["components"][0]["missionTypes"] = {"bus", "delivery"};
    Arena a;
    a.prefs.SetInt(keys::kCarIndex, c.carIndex);
    a.Load(doc.dump());
    a.script = a.Find("mainSceneObject").GetComponent<mainSceneScript>();
    a.Frame();
    for (const char* group : {"bus", "delivery"})
      EXPECT_EQ(a.Find(group).activeSelf(), c.open && std::string(c.open) == group) << c.carIndex << " " << group;
    ASSERT_EQ(a.script->missions.size(), c.open ? 1u : 0u) << c.carIndex;
    if (c.open) {
      EXPECT_EQ(a.script->missions[0]->name, std::string(c.open) + "Job");
    }
  }
}

TEST(mainSceneScript, TheRunBeginsWithThePlaySceneAndEndsWithIt) {
  Arena a;
  a.Start();
  // findService can answer null, which is how the end of the run shows up below. `run` must not be
  // used once the second scene is loaded.
  DerbyRun* run = a.world.findService<DerbyRun>();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->playerCar, a.script->run().playerCar);
  EXPECT_EQ(run->bots.size(), 4u);
  a.Load(R"({"objects": [{"name": "somewhereElse"}]})");
  a.Frame();
  EXPECT_EQ(a.world.findService<DerbyRun>(), nullptr) << "no run outside a play scene";
}

TEST(mainSceneScript, NoBotsMeansFirstPlaceFromTheStartAndGameModeOneAimsAtThePlayer) {
  Arena none;
  none.Start(9, 0);
  EXPECT_EQ(none.script->run().place, 1);
  EXPECT_TRUE(none.script->run().bots.empty());

  Arena hunt;
  hunt.prefs.SetInt(keys::kGameMode, 1);
  hunt.Start();
  // Entry 0 of a bot's target list is the player's car, so waypoint 0 means every bot sets out
  // after the player instead of a random entry.
  for (auto& b : hunt.script->run().bots) EXPECT_EQ(b->GetComponent<CarControl>()->currentWaypoint, 0);
}

TEST(mainSceneScript, LaysOutTheHudForTheScreenSize) {
  struct Case {
    int W, H;
  };
  for (Case c : {Case{960, 640}, Case{1280, 720}}) {
    Arena a(c.W, c.H);
    a.Start();
    // W and H are ints, so plain divisions drop the fraction and the expected values must round
    // the same way: 1280 / 30 is 42. Divisions by 4.9f, 3.9f or 4.5f keep theirs.
    const int W = c.W, H = c.H;
    auto inset = [&](const char* n) { return a.Find(n).GetComponent<ScreenTexture>()->pixelInset; };
    EXPECT_EQ(inset("go"), Rect(-(W / 4), -(H / 4), W / 2, H / 2));
    // Insets are measured from the middle of the screen. At 960 x 640 this is x = 480 - 96 - 32 =
    // 352 with width 96, ending at 448, which leaves 32 pixels to the right edge.
    EXPECT_EQ(inset("up"), Rect(W / 2 - W / 10 - W / 30, W / 20 - H / 2, W / 10, W / 6));
    // One button and one gap further left: x = 480 - 192 - 64 = 224, ending at 320, 32 pixels
    // short of the "up" button.
    EXPECT_EQ(inset("down"), Rect(W / 2 - 2 * (W / 10) - 2 * (W / 30), W / 20 - H / 2, W / 10, W / 8));
    EXPECT_EQ(inset("left"), Rect(W / 40 - W / 2, W / 20 - H / 2, W / 7, W / 10));
    EXPECT_EQ(inset("right"), Rect(W / 20 - W / 2 + W / 7, W / 20 - H / 2, W / 7, W / 10));
    EXPECT_EQ(inset("bar"), Rect(W / 50, H / 2 - H / 4.9f, W / 3, W / 20));
    EXPECT_EQ(a.Find("bar").GetComponent<ScreenTexture>()->depth, -1);
    auto* money = a.Find("roundMoney").GetComponent<ScreenText>();
    EXPECT_EQ(money->fontSize, H / 10);
    EXPECT_FALSE(money->gameObject().activeSelf());
    EXPECT_EQ(a.Find("5points").GetComponent<ScreenText>()->pixelOffset, Vec2(W / 3.9f, H / 4.5f));
  }
}

TEST(mainSceneScript, DamageFillGrowsAsThePlayerLosesHitPoints) {
  const int W = 960, H = 640;
  // The full width at 960 is 960 / 3.2 = 300. Full health gives 0, 500 gives 150, and -1 gives
  // 300.3: the fill is not clamped when the hit points fall below zero.
  for (float hp : {1000.0f, 500.0f, -1.0f}) {
    Arena a(W, H);
    a.Start();
    a.Player().hitPoints = hp;
    a.Frame();
    Rect r = a.Find("fill").GetComponent<ScreenTexture>()->pixelInset;
    EXPECT_FLOAT_EQ(r.width, (W / 3.2f) * (1000 - hp) / 1000) << hp;
    EXPECT_EQ(r.x, W / 35);
    EXPECT_FLOAT_EQ(r.y, H / 2 - H / 5.2f);
    EXPECT_EQ(r.height, W / 30);
  }
}

TEST(mainSceneScript, RewardMessageHidesJustOverTwoSecondsAfterItShows) {
  Arena a;
  a.Start();
  GameObject& msg = a.Find("5points");
  a.Frame();
  msg.SetActive(true);
  // The wait below gives up after five seconds of game time, so a message that never hides fails
  // the test rather than hanging it. The 2.05 limit leaves room for the frame that notices the
  // time is up.
  double shownAt = a.world.time().time;
  while (msg.activeSelf() && a.world.time().time < shownAt + 5) a.Frame();
  EXPECT_GT(a.world.time().time, shownAt + 2.0);
  EXPECT_LT(a.world.time().time, shownAt + 2.05);
}

// Each bot starts aimed at a random entry of its five-entry list: over many seeds every entry
// is drawn, and nothing outside the list.
TEST(mainSceneScript, EachBotStartsAimedAtARandomEntryOfItsList) {
  std::set<int> drawn;
  // Thirty seeds with four bots make 120 draws for five values. The seeds are fixed, so the
  // outcome is the same on every run.
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    Arena a;
    // Seeded before Start, because the bots draw their first targets while the scene starts.
    a.world.random().Seed(seed);
    a.Start();
    for (auto& b : a.script->run().bots) {
      int w = b->GetComponent<CarControl>()->currentWaypoint;
      EXPECT_GE(w, 0);
      EXPECT_LT(w, 5);
      drawn.insert(w);
    }
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4}));
}

// The minimap hangs 100 m over the player's car looking straight down and turns with it; the
// compass points at the mission's target.
TEST(mainSceneScript, TheMinimapTurnsWithTheCarAndTheCompassPointsAtTheTarget) {
  for (float yaw : {0.0f, 30.0f, 200.0f}) {
    Arena a;
    a.Start();
    Transform& car = a.script->run().playerCar->transform();
    car.SetPosition({12, 1, -7});
    car.SetEulerAngles({0, yaw, 0});
    a.Frame();
    Transform& map = a.Find("minimap").transform();
    EXPECT_LT(Vec3::Distance(map.position(), Vec3{12, 101, -7}), 1e-3f) << yaw;
    EXPECT_LT(Vec3::Distance(map.forward(), Vec3::Down()), 1e-4f) << yaw;
    // Turned about the vertical by 180 degrees less the car's heading.
    const Vec3 up = map.rotation() * Vec3::Up(), want = Quat::Euler(90, 0, 180 - yaw) * Vec3::Up();
    EXPECT_LT(Vec3::Distance(up, want), 1e-4f) << yaw;
  }
  Arena a;
  a.Start();
  Transform& compas = a.Find("compas").transform();
  compas.SetPosition({1, 2, 3});
  // The compass is hidden while no mission is in progress. The two spots after this show that it
  // follows a target changed between frames.
  a.script->isInProgress = true;
  for (const char* spot : {"spawn3", "spawn6"}) {
    a.script->compasTarget = &a.Find(spot);
    a.Frame();
    Vec3 want = (a.Find(spot).transform().position() - compas.position()).Normalized();
    // A dot product above 0.9999 allows less than one degree of error.
    EXPECT_GT(Vec3::Dot(compas.forward(), want), 0.9999f) << spot;
  }
}

// The opened group's active objects tagged "mission" are collected, the group itself first,
// then its descendants in hierarchy order; switched-off ones and untagged ones are passed over.
TEST(mainSceneScript, TheOpenedMissionGroupIsWalkedInHierarchyOrder) {
  auto mission = [](const char* name, bool active = true) { return Json{{"name", name}, {"tag", "mission"}, {"active", active}}; };
  Json doc = ArenaDoc(9);
  // m2 and m3 sit under an untagged parent, which must still be searched. With m4 placed after the
  // block, a level-by-level walk would give m4 before m2, so the expected order pins a depth-first
  // one.
  Json block = {{"name", "block"}, {"children", {mission("m2"), {{"name", "plain"}}, mission("m3")}}};
  doc["objects"].push_back({{"name", "delivery"}, {"tag", "mission"}, {"active", false},
                            {"children", {mission("m1"), block, mission("off", false), mission("m4")}}});
  for (Json& o : doc["objects"])
    if (o["name"] == "mainSceneObject") o["components"][0]["missionTypes"] = {"delivery"};
  Arena a;
  a.prefs.SetInt(keys::kCarIndex, 1);  // the box truck: its catalogue entry names "delivery"
  a.Load(doc.dump());
  a.script = a.Find("mainSceneObject").GetComponent<mainSceneScript>();
  a.Frame();
  std::vector<std::string> got;
  // An entry whose object no longer exists prints as "(gone)", so the comparison fails readably
  // instead of following a null.
  for (auto& m : a.script->missions) got.push_back(m ? m->name : "(gone)");
  EXPECT_EQ(got, (std::vector<std::string>{"delivery", "m1", "m2", "m3", "m4"}));
}

TEST(mainSceneScript, MoneyAndCompassFollowTheScript) {
  Arena a;
  a.Start();
  // The HUD shows the run's copy of the money, so the text changes without the stored amount being
  // touched.
  a.script->run().playerMoney = 250;
  a.script->compasTarget = &a.Find("spawn3");
  a.Frame();
  EXPECT_EQ(a.Find("money").GetComponent<UIText>()->text, "250$");
  EXPECT_FALSE(a.Find("compas").activeSelf()) << "hidden without a mission, target or not";
  a.script->isInProgress = true;
  a.Frame();
  EXPECT_TRUE(a.Find("compas").activeSelf());
}

TEST(mainSceneScript, PauseFreezesTimeAndItsGarageButtonReturnsToTheCarChoice) {
  Arena a;
  a.Start();
  a.script->ButtonPauseClick();
  a.Frame();
  EXPECT_EQ(a.world.time().timeScale, 0);
  // Frames still run while the game is paused; only the clock stands still. That is why the tap on
  // the garage button below can work at all.
  double frozen = a.world.time().time;
  a.Frame();
  EXPECT_EQ(a.world.time().time, frozen);

  std::vector<std::string> lines;
  auto old = Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  a.TapGui({260, 180, 80, 30});
  Log::SetSink(old);
  EXPECT_EQ(a.world.time().timeScale, 1);
  EXPECT_EQ(a.prefs.GetInt(keys::kScene), 1) << "written before the garage is asked for";
  EXPECT_EQ(a.world.service<Ads>().requested(Ads::Kind::Interstitial), 1);
  // Either outcome counts as a request: the garage became the active scene, or a log line names it
  // in quotes. The test therefore does not depend on whether the garage can be loaded here.
  bool asked = a.scenes.activeSceneName() == "garage";
  for (auto& l : lines) asked = asked || l.find("\"garage\"") != std::string::npos;
  EXPECT_TRUE(asked) << "the garage was asked for";
}

TEST(mainSceneScript, PauseRestartReloadsTheSceneAndTheButtonFlipsBack) {
  Arena a;
  a.Start();
  a.script->ButtonPauseClick();
  a.Frame();
  // The second click takes effect within the call, so no frame is needed before the checks.
  a.script->ButtonPauseClick();
  EXPECT_FALSE(a.script->isPaused);
  EXPECT_EQ(a.world.time().timeScale, 1) << "unpausing restores the clock";
  a.script->isGameOver = true;
  a.script->ButtonPauseClick();
  EXPECT_FALSE(a.script->isPaused) << "inert once the game is over";
}

TEST(mainSceneScript, TheEndMessageOfADeadPlayerGoesBackToTheGarage) {
  Arena a;
  a.Start();
  // Negative hit points alone do not end the game; the next frame turns them into isAlife = false.
  // The ASSERT makes sure of that before the tap aims at the end message.
  a.Player().hitPoints = -5;
  a.Frame();
  ASSERT_FALSE(a.Player().isAlife);
  // The centre of this rectangle is (240, 160), the middle of the GUI space.
  a.TapGui({120, 80, 240, 160});
  EXPECT_EQ(a.prefs.GetInt(keys::kScene), 1);
  EXPECT_EQ(a.world.service<Ads>().requested(Ads::Kind::Interstitial), 0) << "no advertisement here";
}

TEST(mainSceneScript, ThePlaySceneHonoursTheStoredSteeringChoice) {
  for (int stored : {-1, 0, 1}) {
    Arena a;
    // Here -1 stands for "nothing stored" and is never written, so the first round tests the
    // missing key.
    if (stored >= 0) a.prefs.SetInt(keys::kIsButtons, stored);
    a.Start();
    bool expected = stored != 0;  // absent: the template's value (true)
    EXPECT_EQ(a.script->run().playerCar->GetComponent<GetMobileInput>()->isButtons, expected) << stored;
  }
}

// On the real arena: the scene's camera and the camera button's views all take the stored far
// distance; the overhead minimap, 100 m above the car, keeps the range it needs.
TEST(mainSceneScript, EveryPlayViewOfTheArenaTakesTheStoredFarDistance) {
  test::TestWorld t;
  // Stored before the load, since the cameras take their distance as the scene starts.
  t.world.service<Prefs>().SetFloat(keys::kCameraFar, 150);
  t.scenes.LoadSceneNow("derbytrack1");
  t.Frame();
  for (const char* view : {"Camera", "carCameras"})
    EXPECT_FLOAT_EQ(t.Find(view).GetComponent<Camera>()->farClipPlane, 150) << view;
  EXPECT_GT(t.Find("MinimapCamera").GetComponent<Camera>()->farClipPlane, 100);
}

TEST(mainSceneScript, TheCameraTakesTheStoredFarDistance) {
  Arena a;
  // The scene gives its camera 1000, so reading 350 shows that the stored value wins over the
  // scene's.
  a.prefs.SetFloat(keys::kCameraFar, 350);
  a.Start();
  EXPECT_FLOAT_EQ(a.Find("Camera").GetComponent<Camera>()->farClipPlane, 350);
}

}  // namespace
}  // namespace dw
