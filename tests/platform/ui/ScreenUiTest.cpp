// Screen textures' hit tests and UI panels' presses, headless.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/core/Application.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/ui/ScreenElements.h"
#include "platform/ui/ScreenUi.h"
#include "platform/ui/UIPanel.h"

namespace dw {

// What a panel's buttons are bound to in these tests.
class PressRecorder : public Behaviour {
 public:
  // Holds every argument in the order the calls came, so one vector shows both how often an
  // operation ran and with what value. A test that reuses the recorder has to clear it between
  // cases.
  std::vector<int> calls;
  void LicenseButtonClick(int n) { calls.push_back(n); }
  // Registers the method under the string that the scenes below give as "operation". The binding
  // goes by that text, so renaming the method means changing the name here and in each scene that
  // presses it.
  static void Reflect(auto& t) { t.op("LicenseButtonClick", &PressRecorder::LicenseButtonClick); }
};
DW_COMPONENT(PressRecorder)

namespace {

// Each test gets a fresh fixture and so a fresh world, which keeps a changed screen size or a held
// touch from reaching the next test. The world must be declared first, because the two references
// below it are initialised from its services in declaration order.
struct ScreenUiFixture : ::testing::Test {
  test::TestWorld t;
  Input& input = t.world.service<Input>();
  // 960 × 640: the screen centre is (480, 320).
  Application& app = t.world.service<Application>();
};

TEST_F(ScreenUiFixture, ScreenTextureHitTestOwnsItsLowEdgesButNotItsHighOnes) {
  auto& tex = t.world.CreateObject("buttonUp").AddComponent<ScreenTexture>();
  // The inset counts from the screen centre: 480 - 100 = 380 and 320 - 50 = 270, with width and
  // height taken as given.
  tex.pixelInset = {-100, -50, 200, 100};  // screen pixels 380..580 x 270..370, y up
  EXPECT_EQ(tex.screenRect(), (Rect{380, 270, 200, 100}));
  struct Case {
    const char* what;
    Vec2 p;
    bool hit;
  } cases[] = {
      {"lower-left corner", {380, 270}, true},
      {"left edge", {380, 300}, true},
      {"just left of the left edge", {379.9f, 300}, false},
      {"just below the bottom edge", {400, 269.9f}, false},
      {"just inside the upper-right corner", {579.9f, 369.9f}, true},
      {"right edge", {580, 300}, false},
      {"top edge", {400, 370}, false},
  };
  // The low edges belong to the rectangle and the high ones do not, so two elements that share an
  // edge never both claim a touch on it.
  for (auto c : cases) EXPECT_EQ(tex.HitTest(c.p), c.hit) << c.what;

  // The rectangle follows the screen it is placed on.
  app.screenWidth = 1280;
  // The centre is now (640, 400), so the rectangle covers 540..740 x 350..450. Its old left edge,
  // 380, lies well outside.
  app.screenHeight = 800;
  EXPECT_TRUE(tex.HitTest({540, 350}));
  EXPECT_FALSE(tex.HitTest({539.9f, 350}));
  // A switched-off element cannot be touched.
  tex.gameObject().SetActive(false);
  // The point (600, 400) is inside the moved rectangle, so only the inactive object can explain
  // the miss.
  EXPECT_FALSE(tex.HitTest({600, 400}));
}

TEST_F(ScreenUiFixture, ScreenTextHangsFromItsAnchor) {
  auto& text = t.world.CreateObject("money").AddComponent<ScreenText>();
  text.text = "120$";
  text.fontSize = 20;
  text.pixelOffset = {100, 50};
  // The size is measured rather than written down, so the expected rectangles hold for whatever
  // metrics the headless text has.
  Vec2 size = t.world.service<Gui>().MeasureScreenText("120$", 20);
  text.anchor = TextAnchor::UpperLeft;
  // The anchor point is the centre plus the offset, (480 + 100, 320 + 50) = (580, 370). With y up,
  // text hung by its upper left corner has its low edge one text height below 370.
  EXPECT_EQ(text.screenRect(), (Rect{580, 370 - size.y, size.x, size.y}));
  text.anchor = TextAnchor::LowerRight;
  // Held by its lower right corner, the text ends at x = 580 and rises from y = 370.
  EXPECT_EQ(text.screenRect(), (Rect{580 - size.x, 370, size.x, size.y}));
}

// The button covers x 100..300 and the image x 250..350 at the same height, so they overlap on
// 250..300. The image is the later sibling and lies on top there.
constexpr const char* kPanelScene = R"({ "objects": [
  { "name": "shop", "components": [ { "type": "PressRecorder" } ] },
  { "name": "licencePanel",
    "components": [ { "type": "UIPanel", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] } ],
    "children": [
      { "name": "buyBus",
        "components": [ { "type": "UIButton", "caption": "Bus", "anchorMin": [0, 0], "anchorMax": [0, 0],
                          "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [200, 50],
                          "onPress": { "object": "shop", "component": "PressRecorder",
                                       "operation": "LicenseButtonClick", "argument": 3 } } ] },
      { "name": "cover",
        "components": [ { "type": "UIImage", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                          "anchoredPosition": [250, 100], "sizeDelta": [100, 50], "color": [0, 0, 0, 0.5] } ] }
    ] }
] })";

TEST_F(ScreenUiFixture, UiButtonPressCallsTheBoundOperationWithItsArgument) {
  t.Load(kPanelScene);
  auto& shop = *t.Find("shop").GetComponent<PressRecorder>();
  auto& button = *t.Find("buyBus").GetComponent<UIButton>();
  // On the 960 x 640 screen one panel unit is one pixel, so the rectangle repeats the scene's
  // numbers and the touches below can be read against them directly.
  EXPECT_EQ(button.screenRect(), (Rect{100, 100, 200, 50}));

  struct Case {
    const char* what;
    Vec2 touch;
    std::function<void()> setup;
    size_t calls;
  } cases[] = {
      {"inside", {150, 120}, [] {}, 1},
      {"just outside", {99.5f, 120}, [] {}, 0},
      {"under an image drawn above it", {260, 120}, [] {}, 0},
      {"not interactable", {150, 120}, [&] { button.interactable = false; }, 0},
      {"its panel hidden", {150, 120}, [&] { t.Find("licencePanel").SetActive(false); }, 0},
  };
  // A new finger number for each case keeps one case's touch from being taken for the continuation
  // of another.
  int finger = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    shop.calls.clear();
    // Undoes what an earlier case's setup switched off, so the cases do not depend on their order.
    // It has to come before the setup call, or it would cancel the state under test.
    button.interactable = true;
    t.Find("licencePanel").SetActive(true);
    c.setup();
    input.FeedTouchBegin(++finger, c.touch);
    t.Frame();
    t.Frame();  // held, not pressed again
    input.FeedTouchEnd(finger, c.touch);
    t.Frame();
    // Stops the test on a wrong count, because the next check reads the first element and that
    // must exist.
    ASSERT_EQ(shop.calls.size(), c.calls);
    if (c.calls) {
      EXPECT_EQ(shop.calls[0], 3);
    }
  }
}

TEST_F(ScreenUiFixture, PanelUnitsScaleWithTheScreenAndAnchorsFollowIt) {
  auto& panel = t.world.CreateObject("menu").AddComponent<UIPanel>();
  auto& child = t.world.CreateObject("exit", &panel.transform()).AddComponent<UIButton>();
  // With both anchors and the pivot at (1, 1), the offset runs from the panel's top-right corner
  // to the button's own.
  child.anchorMin = child.anchorMax = child.pivot = {1, 1};  // top-right corner
  child.anchoredPosition = {-10, -10};
  child.sizeDelta = {100, 40};
  // The right edge is 960 - 10 = 950 and the left 950 - 100 = 850; the top is 630 and the bottom
  // 590.
  EXPECT_EQ(child.screenRect(), (Rect{960 - 110, 640 - 50, 100, 40}));
  // 960 / 480 = 2 pixels per unit, which scales the offset as well as the size: the right edge is
  // 960 - 20 = 940 and the left 940 - 200 = 740.
  panel.referenceResolution = {480, 320};  // twice as many pixels per unit on this screen
  EXPECT_EQ(child.screenRect(), (Rect{960 - 220, 640 - 100, 200, 80}));
}

TEST_F(ScreenUiFixture, ScreenButtonPressesOnATouchThatBeginsOnItsTexture) {
  t.Load(R"({ "objects": [
    { "name": "shop", "components": [ { "type": "PressRecorder" } ] },
    { "name": "play", "components": [
        { "type": "ScreenTexture", "pixelInset": [-50, -50, 100, 100] },
        { "type": "ScreenButton", "onPress": { "object": "shop", "component": "PressRecorder",
                                               "operation": "LicenseButtonClick", "argument": 7 } } ] } ] })");
  auto& shop = *t.Find("shop").GetComponent<PressRecorder>();
  // The texture covers 430..530 x 270..370, so the touch starts in its middle and the move below
  // stays on it.
  input.FeedTouchBegin(0, {480, 320});
  t.Frame();
  input.FeedTouchMove(0, {481, 321});  // sliding on it does not press again
  t.Frame();
  EXPECT_EQ(shop.calls, std::vector<int>{7});
}

TEST_F(ScreenUiFixture, HeadlessDrawingAcceptsEveryElement) {
  t.Load(kPanelScene);
  auto& tex = t.world.CreateObject("bar").AddComponent<ScreenTexture>();
  tex.pixelInset = {0, 0, 10, 10};
  t.world.CreateObject("caption").AddComponent<ScreenText>().text = "5 points";
  EXPECT_FALSE(t.world.service<Gui>().backend().draws());
  // The order counts only what belongs to the panel: the screen texture and the screen text made
  // above are not in it.
  EXPECT_EQ(t.world.service<ScreenUi>().DrawOrder().size(), 3u);  // panel, button, image
  t.Frame();
  t.Frame();
}

}  // namespace
}  // namespace dw
