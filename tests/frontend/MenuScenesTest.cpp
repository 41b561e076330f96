// The menu scenes through their real files: splash, main menu, championship, map choice and
// loading; and the widgets they share.
#include <set>

#include "FrontendWorld.h"
#include "frontend/LoadingEffect.h"
#include "frontend/Rotate.h"
#include "frontend/champMainScript.h"
#include "frontend/loadingScene.h"

#include <cmath>

namespace dw {
namespace {

using test::FrontendWorld;

TEST(MenuScenes, SplashLeadsToTheMainMenuWhosePlayButtonOpensTheGarage) {
  FrontendWorld t;
  ASSERT_EQ(t.scenes.buildList().front(), "splash");
  t.Open(t.scenes.buildList().front());
  t.Simulate(2.0f);
  EXPECT_EQ(t.scenes.activeSceneName(), "splash");
  t.Simulate(1.0f);
  ASSERT_EQ(t.scenes.activeSceneName(), "mainMenu");
  t.Frame();
  t.TapTexture("optionsButton");
  EXPECT_EQ(t.scenes.activeSceneName(), "mainMenu") << "options are the garage's";
  t.TapTexture("playButton");
  ASSERT_EQ(t.scenes.activeSceneName(), "garage");
  t.Frame();
  EXPECT_EQ(t.Garage().scene, 0);
  EXPECT_TRUE(t.Find("mainPanel").activeSelf());
}

TEST(MenuScenes, MainMenuLaysOutForTheScreenAndExitQuits) {
  FrontendWorld t;
  t.Open("mainMenu");
  const int W = t.W, H = t.H;
  auto inset = [&](const char* n) { return t.Find(n).GetComponent<ScreenTexture>()->pixelInset; };
  EXPECT_EQ(inset("menuBackground"), Rect(-W / 2, -H / 2, W, H));
  EXPECT_EQ(inset("playButton"), Rect(-W / 4, -H / 2.5f, W / 6, W / 6));
  EXPECT_EQ(inset("optionsButton"), Rect(W / 2 - 220, -H / 2 + 20, 200, 200));
  EXPECT_EQ(inset("exitButton"), Rect(W / 2 - 120, H / 2 - 120, 100, 100));
  t.TapTexture("exitButton");
  EXPECT_TRUE(t.world.quitRequested());
}

// The open dialog says what Yes does, in the player's language, on the splash and clear of
// its Yes and No buttons, in a wide window and a tall one; closed, it says nothing.
TEST(MenuScenes, TheChampionshipDialogShowsItsWarningInThePlayersLanguage) {
  std::set<std::string> seen;
  for (int language = 0; language < 3; ++language) {
    for (bool tall : {false, true}) {
      FrontendWorld t;
      if (tall) {
        t.world.service<Application>().screenWidth = 720;
        t.world.service<Application>().screenHeight = 1280;
      }
      t.prefs.SetInt(keys::kLanguage, language);
      t.Open("championship");
      GameObject& warning = t.Find("newChampWarning");
      EXPECT_FALSE(warning.activeSelf()) << "closed: no warning";
      t.TapTexture("newChampionship");
      t.Frame();
      ASSERT_TRUE(warning.activeSelf());
      const ScreenText& text = *warning.GetComponent<ScreenText>();
      auto* menu = t.Find("championshipMenu").GetComponent<champMainScript>();
      EXPECT_EQ(text.text, menu->dialogText.Get(language));
      EXPECT_NE(text.text.find('\n'), std::string::npos) << "a question, then what it costs";
      seen.insert(text.text);
      auto rect = [&](const char* n) { return t.Find(n).GetComponent<ScreenTexture>()->screenRect(); };
      const Rect r = text.screenRect(), splash = rect("newChampSplash");
      EXPECT_TRUE(r.x >= splash.x && r.y >= splash.y && r.xMax() <= splash.xMax() && r.yMax() <= splash.yMax())
          << "language " << language << (tall ? ", tall" : ", wide") << ": the warning lies on the splash";
      for (const char* button : {"buttonYes", "buttonNo"})
        EXPECT_GT(r.y, rect(button).yMax()) << "language " << language << ": above " << button;
      t.TapTexture("buttonNo");
      t.Frame();
      EXPECT_FALSE(warning.activeSelf()) << "No closes the dialog and its warning";
    }
  }
  EXPECT_EQ(seen.size(), 3u) << "each language its own words";
}

TEST(MenuScenes, ChampionshipDialogGuardsTheMenuAndYesResetsTheChampionship) {
  FrontendWorld t;
  t.prefs.SetInt(keys::kPlayerScore, 40);
  t.prefs.SetInt(keys::kPlayerRaceProgress, 3);
  t.prefs.SetString(keys::kDivision, "a");
  t.Open("championship");
  auto rect = [&](const char* n) { return t.Find(n).GetComponent<ScreenTexture>()->screenRect(); };
  auto tapAt = [&](Rect r) { t.Touch({r.x + r.width / 2, r.y + r.height / 2}); };
  const Rect yesOpen{-t.W / 4 + t.W / 2.0f, -t.H / 4 + t.H / 2.0f, t.W / 8.0f, t.H / 8.0f};

  tapAt(yesOpen);
  EXPECT_EQ(t.scenes.activeSceneName(), "championship") << "a closed dialog's buttons cannot be hit";
  t.TapTexture("newChampionship");
  auto* menu = t.Find("championshipMenu").GetComponent<champMainScript>();
  ASSERT_TRUE(menu->isDialogBox);
  EXPECT_EQ(rect("buttonYes"), yesOpen);
  const Rect continueAt = rect("continueChamp"), backAt = rect("buttonPrev");
  tapAt(continueAt);
  tapAt(backAt);
  EXPECT_EQ(t.scenes.activeSceneName(), "championship") << "continue and back wait for the dialog";
  t.TapTexture("buttonNo");
  EXPECT_FALSE(menu->isDialogBox);
  EXPECT_EQ(rect("buttonYes").width, 0);
  EXPECT_EQ(t.prefs.GetInt(keys::kPlayerScore), 40) << "No resets nothing";

  t.TapTexture("newChampionship");
  t.TapTexture("buttonYes");
  EXPECT_EQ(t.prefs.GetInt(keys::kPlayerScore), 0);
  EXPECT_EQ(t.prefs.GetInt(keys::kPlayerRaceProgress), 0);
  EXPECT_EQ(t.prefs.GetString(keys::kDivision), "c");
  EXPECT_EQ(t.scenes.activeSceneName(), "selectDivision");

  struct Way {
    const char* button;
    const char* scene;
  };
  for (Way w : {Way{"continueChamp", "garage"}, Way{"buttonPrev", "mainMenu"}}) {
    FrontendWorld u;
    u.Open("championship");
    u.TapTexture(w.button);
    EXPECT_EQ(u.scenes.activeSceneName(), w.scene);
  }
}

TEST(MenuScenes, MapTilesStoreTheirLocationAndTheLoadingSceneLoadsItsArena) {
  struct Case {
    const char* tile;
    int location;
    const char* arena;
  };
  const Case cases[] = {{"scene1", 2, "derbytrack3"}, {"scene2", 1, "derbytrack2"}, {"scene3", 0, "derbytrack"}, {"scene4", 3, "derbytrack4"},
                         {"scene5", 6, "propsArena"}};
  for (const Case& c : cases) {
    FrontendWorld t;
    t.Open("selectDivision");
    // The tile answers the finger coming down; the loading scene is up at the end of that frame.
    // Only that frame is counted: the arena loads on a thread of its own, which may finish
    // within the very next frame on a quick machine or take many on a loaded one.
    Rect r = t.Find(c.tile).GetComponent<ScreenTexture>()->screenRect();
    t.input.FeedTouchBegin(3, {r.x + r.width / 2, r.y + r.height / 2});
    t.Frame();
    t.input.FeedTouchEnd(3, {r.x + r.width / 2, r.y + r.height / 2});
    EXPECT_EQ(t.prefs.GetInt(keys::kLocationIndex), c.location) << c.tile;
    ASSERT_EQ(t.scenes.activeSceneName(), "loading") << c.tile;
    auto* loader = t.Find("loading").GetComponent<loadingScene>();
    std::vector<float> seen;
    for (int i = 0; i < 5000 && t.scenes.activeSceneName() == "loading"; ++i) {
      if (loader->percent) {
        seen.push_back(loader->percent->progress);
      }
      t.scenes.WaitForBackgroundRead();
      t.Frame();
    }
    EXPECT_EQ(t.scenes.activeSceneName(), c.arena) << c.tile;
    // A quick load may be over before the box is first drawn; whatever was drawn only grew.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the box never shrinks";
  }
  FrontendWorld back;
  back.Open("selectDivision");
  back.TapTexture("buttonBack");
  EXPECT_EQ(back.scenes.activeSceneName(), "garage");
}

TEST(MenuScenes, LoadingBoxWidthAndLocationsOutsideTheArenas) {
  // (W ÷ 100) times the progress in whole percent, halves to even.
  struct Case {
    float progress;
    int width;
  };
  for (Case c : {Case{0, 0}, Case{0.0040f, 0}, Case{0.125f, 12 * 9}, Case{0.375f, 38 * 9}, Case{1, 900}})
    EXPECT_EQ(loadingScene::BoxWidth(960, c.progress), c.width) << c.progress;
  EXPECT_STREQ(loadingScene::SceneFor(4), "derbytrack5");
  EXPECT_STREQ(loadingScene::SceneFor(5), "derbytrack6");
  EXPECT_STREQ(loadingScene::SceneFor(6), "propsArena");

  for (int stored : {-1, 7, 99}) {
    FrontendWorld t;
    t.prefs.SetInt(keys::kLocationIndex, stored);
    t.Open("loading");
    t.Frame();
    EXPECT_FALSE(t.Find("loading").GetComponent<loadingScene>()->percent) << stored;
    EXPECT_FALSE(t.Drawn("Loading...")) << stored;
  }
  FrontendWorld none;
  none.Open("loading");
  EXPECT_FALSE(none.Find("loading").GetComponent<loadingScene>()->percent) << "no location, no load";
}

// Keeps the quads and texts of the last GUI pass, as the screen would show them.
class ShapeRecorder : public GuiBackend {
 public:
  struct Fill {
    Rect bounds;
    Color color;
  };
  struct Image {
    Rect bounds;
    const Texture* texture;
  };
  struct Line {
    std::string text;
    Vec2 origin;
    Color color;
  };
  struct Pass {
    std::vector<Fill> fills;
    std::vector<Image> images;
    std::vector<Line> lines;
  };
  explicit ShapeRecorder(Pass& out) : out_(out) {}
  bool draws() const override { return true; }
  void BeginFrame(int, int) override { out_ = {}; }
  void FillQuad(const GuiQuad& q, Color c) override { out_.fills.push_back({Bounds(q), c}); }
  void ImageQuad(const GuiQuad& q, Texture& t, Rect, Color) override { out_.images.push_back({Bounds(q), &t}); }
  void Text(std::string_view s, Vec2 origin, float, Color c, GuiLinear) override {
    out_.lines.push_back({std::string(s), origin, c});
  }

 private:
  static Rect Bounds(const GuiQuad& q) {
    float x0 = q.p[0].x, y0 = q.p[0].y, x1 = x0, y1 = y0;
    for (const Vec2& p : q.p) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    return {x0, y0, x1 - x0, y1 - y0};
  }
  Pass& out_;
};

// Relative luminance and contrast as the web's accessibility guidelines define them.
float Luminance(Color c) {
  auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(Color a, Color b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The loading screen as a player sees it in each landscape shape: the "Loading..." box is a
// solid fill whose caption reads against it, and the spinner turns below the box, clear of it
// at every angle and however far the box has grown (it grows to the right, never in height).
TEST(MenuScenes, TheLoadingBoxReadsAndTheSpinnerTurnsClearOfIt) {
  for (Vec2 size : {Vec2{960, 640}, Vec2{1280, 800}, Vec2{2340, 1080}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)));
    FrontendWorld t;
    ShapeRecorder::Pass pass;
    t.world.service<Gui>().SetBackend(std::make_unique<ShapeRecorder>(pass));
    auto& app = t.world.service<Application>();
    app.screenWidth = static_cast<int>(size.x);
    app.screenHeight = static_cast<int>(size.y);
    t.prefs.SetInt(keys::kLocationIndex, 1);
    t.Open("loading");
    const auto& spinner = *t.Find("loading").GetComponent<LoadingEffect>();
    int boxes = 0;  // frames whose box had grown (at 0 % it has no width yet)
    // Each pass is looked at, the last one too: it was drawn before the arena took over at
    // the end of its frame.
    for (int frame = 0; frame < 50; ++frame) {
      auto caption = std::find_if(pass.lines.begin(), pass.lines.end(), [](auto& l) { return l.text == "Loading..."; });
      ASSERT_NE(caption, pass.lines.end()) << "frame " << frame;
      const ShapeRecorder::Fill* box = nullptr;
      for (const auto& f : pass.fills)
        if (f.bounds.Contains(caption->origin) && (!box || f.bounds.width * f.bounds.height > box->bounds.width * box->bounds.height))
          box = &f;
      auto turning = std::find_if(pass.images.begin(), pass.images.end(),
                                  [&](auto& i) { return i.texture == spinner.loadingTexture.get(); });
      ASSERT_NE(turning, pass.images.end()) << "frame " << frame;
      if (box) {
        ++boxes;
        EXPECT_GE(box->color.a, 0.85f) << "a solid box, not a faint one";
        EXPECT_GE(Contrast(box->color, caption->color), 4.5f);
        EXPECT_GT(turning->bounds.y, box->bounds.y + box->bounds.height) << "the spinner below the box, frame " << frame;
        EXPECT_LT(turning->bounds.y + turning->bounds.height, size.y) << "and on the screen";
      }
      if (t.scenes.activeSceneName() != "loading") break;
      t.scenes.WaitForBackgroundRead();
      t.Frame(0.1f);
    }
    EXPECT_GE(boxes, 1) << "the box was drawn grown at least once";
  }
}

TEST(MenuScenes, SpinnerTurnsOnlyWhileLoadingAndRotateLeavesAStillObjectStill) {
  test::TestWorld t;
  GameObject& go = t.world.CreateObject("spin");
  auto& fx = go.AddComponent<LoadingEffect>();
  t.Frame(0.5f);
  EXPECT_FLOAT_EQ(fx.rotAngle, 0);
  fx.loading = true;
  t.Frame(0.1f);
  EXPECT_NEAR(fx.rotAngle, 30, 1e-3);

  GameObject& still = t.world.CreateObject("still");
  still.AddComponent<Rotate>();
  GameObject& turning = t.world.CreateObject("turning");
  turning.AddComponent<Rotate>().speed = {0, 90, 0};
  t.Frame(0.02f);
  const float first = turning.transform().eulerAngles().y;
  t.Frame(0.2f);
  EXPECT_EQ(still.transform().rotation(), Quat::Identity());
  EXPECT_NEAR(Mathf::DeltaAngle(first, turning.transform().eulerAngles().y), 18, 0.01);
}

}  // namespace
}  // namespace dw
