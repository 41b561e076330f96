// The bonus button and the two store link pages, on the main menu as shipped and in small
// scenes of their own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "FrontendWorld.h"
#include "frontend/LinkSettings.h"
#include "frontend/buttonBonusScript.h"
#include "platform/data/FieldCodecs.h"

namespace dw {
namespace {

namespace fs = std::filesystem;

constexpr Rect kShippedBonus{5, 130, 70, 70};  // the main menu's bonus button
constexpr const char* kTrucksPage = "https://play.google.com/store/apps/details?id=com.dentworks.trucks";

// A folder on disk for a store that must outlive a world, deleted with its contents at the end.
// Declare it before any world that opens its file, so that it is destroyed after them.
struct TempStore {
  fs::path dir;
  TempStore() {
    std::string tmpl = (fs::path(testing::TempDir()) / "dw-bonus-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so tmpl holds the real path by the
    // time dir takes it.
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    dir = tmpl;
  }
  ~TempStore() {
    // This overload reports a failed cleanup through ec instead of throwing; an exception leaving
    // a destructor would end the whole test process.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path file() const { return dir / "prefs.db"; }
};

TEST(buttonBonusScript, PaysFiveHundredOncePerGameAlsoAfterARestart) {
  TempStore store;
  struct Run {
    const char* what;
    int moneyAfter;
    bool opensThePage;
  } runs[] = {{"first run: an empty store gets exactly 500", 500, true}, {"after a restart", 500, false}};
  // Each pass builds a new world on the same file, which is what a restart means here.
  for (const Run& r : runs) {
    SCOPED_TRACE(r.what);
    test::FrontendWorld w;
    // Put in place before the menu opens, so that the button pays into the file the next run
    // reads.
    Prefs& prefs = w.world.emplaceService<Prefs>(store.file());
    w.Open("mainMenu");
    // Tapped twice in each run: a second payment would show as 1000 instead of 500.
    w.TapGui(kShippedBonus);
    w.TapGui(kShippedBonus);
    EXPECT_EQ(prefs.GetInt("playerMoney"), r.moneyAfter);
    EXPECT_EQ(prefs.GetInt("dentworksTrucks"), 1);
    EXPECT_EQ(w.world.service<Application>().lastOpenedURL, r.opensThePage ? kTrucksPage : "");
  }
}

TEST(buttonBonusScript, TwoPromotedGamesPayIndependently) {
  test::FrontendWorld w;
  w.prefs.SetInt("playerMoney", 100);
  w.Load(R"({"objects": [{"name": "bonus", "components": [
      {"type": "buttonBonusScript", "buttonPositionDimension": [0, 0, 100, 100], "gameName": "gameA",
       "gameURL": "https://example.com/a"},
      {"type": "buttonBonusScript", "buttonPositionDimension": [200, 0, 100, 100], "gameName": "gameB"}]}]})");
  w.Frame();
  struct Tap {
    Rect at;
    int money;
    const char* opened;
  } taps[] = {{{0, 0, 100, 100}, 600, "https://example.com/a"},
              {{200, 0, 100, 100}, 1100, ""},  // gameB has no page in the settings: paid, nothing opened
              {{0, 0, 100, 100}, 1100, ""}};
  // The balance runs on from tap to tap: 100 + 500 = 600 for gameA, 600 + 500 = 1100 for gameB,
  // and a second tap on gameA adds nothing.
  for (const Tap& t : taps) {
    // Cleared so that an address left by an earlier tap cannot pass for this one's.
    w.world.service<Application>().lastOpenedURL.clear();
    w.TapGui(t.at);
    EXPECT_EQ(w.prefs.GetInt("playerMoney"), t.money);
    EXPECT_EQ(w.world.service<Application>().lastOpenedURL, t.opened);
  }
}

TEST(Link, APageDrawsNothingUnlessItsWindowIsZeroAndOpensItsStoreAddress) {
  struct Row {
    const char* type;
    int window;
    Rect button;
    const char* opens;  // null: nothing drawn, nothing opened
  } rows[] = {
      {"Link", 0, {300, 3, 115, 29}, "https://play.google.com/store/apps/developer?id=Dentworks"},
      {"remove ads", 0, {5, 80, 70, 39}, "https://play.google.com/store/apps/details?id=com.dentworks.derby"},
      {"Link", 1, {300, 3, 115, 29}, nullptr},
      {"remove ads", -1, {5, 80, 70, 39}, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.type) + " window " + std::to_string(r.window));
    test::FrontendWorld w;
    w.Load(R"({"objects": [{"name": "page", "components": [{"type": ")" + std::string(r.type) +
           R"(", "window": )" + std::to_string(r.window) + "}]}]}");
    w.Frame();
    EXPECT_EQ(w.world.service<Gui>().controlCount(), r.opens ? 2 : 0) << "the backdrop and the button";
    // Tapped for the hidden pages too, at the place where the button would be, to show that
    // nothing there reacts.
    w.TapGui(r.button);
    EXPECT_EQ(w.world.service<Application>().lastOpenedURL, r.opens ? r.opens : "");
  }
}

TEST(LinkSettings, OnlyWebAddressesLoad) {
  test::TestWorld t;
  struct Row {
    const char* json;
    bool loads;
  } rows[] = {{R"("https://example.com/x")", true}, {R"("http://example.com")", true}, {R"("")", true},
              {R"("file:///usr/bin/xterm")", false}, {R"("market://details?id=x")", false}, {R"(12)", false}};
  for (const Row& r : rows) {
    LoadContext ctx{t.world, "data/settings.json", {}, {}, nullptr, {}};
    WebAddress v;
    bool loaded = true;
    try {
      FieldCodec<WebAddress>::Read(Json::parse(r.json), v, ctx, "/links/thisGame");
    } catch (const DataError& e) {
      loaded = false;
      // A refusal must also name the file and the field, so that whoever edits the settings can
      // find the bad address.
      EXPECT_EQ(std::string(e.what()).rfind("data/settings.json: /links/thisGame: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(loaded, r.loads) << r.json;
  }
}

}  // namespace
}  // namespace dw
