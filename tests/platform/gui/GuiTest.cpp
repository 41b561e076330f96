// The immediate-mode GUI headless: where rectangles land, which touches press what, and the
// controls' values.
#include <gtest/gtest.h>

#include <functional>

#include "TestWorld.h"
#include "platform/core/Application.h"
#include "platform/gui/AutoResize.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"

namespace dw {
namespace {

// Runs a body in every GUI pass, as a component's OnGUI would.
class GuiProbe : public Behaviour {
 public:
  std::function<void(Gui&)> body;
  void OnGUI() override {
    Gui& gui = Gui::Of(*this);
    if (body) body(gui);
  }
};

// A backend that keeps the quads it is given, to see where controls are drawn.
struct RecordingBackend : GuiBackend {
  std::vector<GuiQuad> quads;
  bool draws() const override { return true; }
  void FillQuad(const GuiQuad& q, Color) override { quads.push_back(q); }
};

struct GuiFixture : ::testing::Test {
  test::TestWorld t;
  Application& app = t.world.service<Application>();
  Input& input = t.world.service<Input>();
  GuiProbe& probe = t.world.CreateObject("probe").AddComponent<GuiProbe>();

  void Screen(int w, int h) { app.screenWidth = w, app.screenHeight = h; }
  // A touch that begins this frame at a point given in screen pixels with y down.
  void TouchAtYDown(Vec2 p, int finger = 0) { input.FeedTouchBegin(finger, {p.x, app.screenHeight - p.y}); }
};

TEST_F(GuiFixture, AutoResizeMapsTheSameGuiRectangleToScaledPixels) {
  const Rect r{190, 250, 100, 40};
  // One scale for both axes, the smaller; the canvas centred with bars on the other axis.
  struct Case {
    int w, h;
    float scale, left, top;
  } cases[] = {{960, 640, 2, 0, 0}, {1280, 800, 2.5f, 40, 0}, {720, 1280, 1.5f, 0, 400}};
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen(c.w, c.h);
    auto* rec = new RecordingBackend;
    t.world.service<Gui>().SetBackend(std::unique_ptr<GuiBackend>(rec));
    Rect onScreen;
    probe.body = [&](Gui& gui) {
      AutoResize(gui, 480, 320);
      onScreen = gui.ToScreen(r);
      gui.Button(r, "");
    };
    t.Frame();
    const float s = c.scale;
    EXPECT_EQ(AutoResizeMatrix(c.w, c.h, 480, 320), GuiMatrix::Translate({c.left, c.top}) * GuiMatrix::Scale(s, s));
    EXPECT_FLOAT_EQ(onScreen.x, c.left + 190 * s);
    EXPECT_FLOAT_EQ(onScreen.y, c.top + 250 * s);
    EXPECT_FLOAT_EQ(onScreen.width, 100 * s);
    EXPECT_FLOAT_EQ(onScreen.height, 40 * s);
    ASSERT_EQ(rec->quads.size(), 1u);  // the button's background, where the rectangle says
    EXPECT_FLOAT_EQ(rec->quads[0].p[0].x, c.left + 190 * s);
    EXPECT_FLOAT_EQ(rec->quads[0].p[0].y, c.top + 250 * s);
    EXPECT_FLOAT_EQ(rec->quads[0].p[2].x, c.left + 290 * s);
    EXPECT_FLOAT_EQ(rec->quads[0].p[2].y, c.top + 290 * s);
  }
}

TEST_F(GuiFixture, ButtonIsPressedByATouchInsideItsScaledRectangleOnly) {
  Screen(960, 640);  // 2 pixels per GUI unit both ways
  const Rect r{140, 180, 80, 30};  // pixels 280..440 x 360..420, y down
  struct Case {
    const char* what;
    Vec2 pixel;
    bool pressed;
  } cases[] = {
      {"top-left corner", {280, 360}, true},
      {"just inside the far corner", {439.5f, 419.5f}, true},
      {"just left of it", {279.5f, 390}, false},
      {"just above it", {300, 359.5f}, false},
      {"on its right edge", {440, 390}, false},
      {"just below it", {300, 420.5f}, false},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    int presses = 0;
    probe.body = [&](Gui& gui) {
      AutoResize(gui, 480, 320);
      presses += gui.Button(r, "Restart");
    };
    TouchAtYDown(c.pixel);
    t.Frame();
    EXPECT_EQ(presses, c.pressed ? 1 : 0);
    // Holding the finger down does not press again; lifting it does not either.
    t.Frame();
    input.FeedTouchEnd(0, {c.pixel.x, 640 - c.pixel.y});
    t.Frame();
    t.Frame();
    EXPECT_EQ(presses, c.pressed ? 1 : 0);
  }
}

TEST_F(GuiFixture, OneTouchPressesOnlyTheFirstControlUnderIt) {
  int first = 0, second = 0;
  probe.body = [&](Gui& gui) {
    first += gui.Button({100, 100, 100, 50}, "Back");
    second += gui.Button({100, 100, 100, 50}, "Lobby");
  };
  TouchAtYDown({150, 120});
  t.Frame();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  // Two fingers press two controls.
  TouchAtYDown({150, 120}, 1);
  TouchAtYDown({150, 130}, 2);
  t.Frame();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

TEST_F(GuiFixture, TheMatrixIsResetForEveryComponent) {
  GuiProbe& rawPixels = t.world.CreateObject("nameTag").AddComponent<GuiProbe>();
  GuiMatrix seen = GuiMatrix::Scale(9, 9);
  probe.body = [](Gui& gui) { AutoResize(gui, 480, 320); };
  rawPixels.body = [&](Gui& gui) { seen = gui.matrix; };
  t.Frame();
  EXPECT_EQ(seen, GuiMatrix::Identity());
}

TEST_F(GuiFixture, RotationAboutAPivotTurnsWhatIsDrawnAndHit) {
  Screen(960, 640);
  const Vec2 pivot{480, 320};
  int presses = 0;
  Vec2 corner;
  probe.body = [&](Gui& gui) {
    gui.RotateAroundPivot(90, pivot);
    corner = gui.ToScreen(Vec2{520, 320});  // 40 px right of the pivot
    presses += gui.Button({500, 310, 40, 20}, "");
  };
  // Turned clockwise on screen by 90 degrees, right of the pivot becomes below it.
  TouchAtYDown({520, 315});  // where the button was before the turn
  t.Frame();
  EXPECT_NEAR(corner.x, 480, 1e-3);
  EXPECT_NEAR(corner.y, 360, 1e-3);
  EXPECT_EQ(presses, 0);
  TouchAtYDown({480, 345}, 1);  // where the turned button now is
  t.Frame();
  EXPECT_EQ(presses, 1);
}

TEST_F(GuiFixture, TogglesSlidersAndTextFieldsAnswerTouchesAndTyping) {
  bool quality = false;
  float far = 100;
  std::string name = "player";
  probe.body = [&](Gui& gui) {
    quality = gui.Toggle({10, 10, 100, 20}, quality, "Low");
    far = gui.HorizontalSlider({100, 100, 200, 20}, far, 100, 1000);
    name = gui.TextField({100, 200, 120, 25}, name);
  };
  t.Frame();
  EXPECT_FALSE(quality);
  EXPECT_FLOAT_EQ(far, 100);
  EXPECT_EQ(name, "player");

  TouchAtYDown({20, 20});
  t.Frame();
  EXPECT_TRUE(quality);

  // The thumb is 12 wide: its centre runs from x 106 to 294.
  TouchAtYDown({150, 110}, 1);
  t.Frame();
  input.FeedTouchMove(1, {294, 640 - 110});
  t.Frame();
  EXPECT_FLOAT_EQ(far, 1000);
  input.FeedTouchMove(1, {200, 640 - 110});
  t.Frame();
  EXPECT_NEAR(far, 550, 1e-3);

  // Typing goes nowhere until the field is pressed, then edits its end.
  t.world.service<Gui>().FeedText("x");
  t.Frame();
  EXPECT_EQ(name, "player");
  TouchAtYDown({150, 210}, 2);
  t.Frame();
  Gui& gui = t.world.service<Gui>();
  EXPECT_TRUE(gui.textFieldFocused());
  gui.FeedBackspace(2);
  gui.FeedText("3r");
  t.Frame();
  EXPECT_EQ(name, "play3r");
  // A press elsewhere takes the keyboard away.
  TouchAtYDown({400, 400}, 3);
  t.Frame();
  EXPECT_FALSE(gui.textFieldFocused());
}

TEST_F(GuiFixture, ScrollViewClipsPressesAndOffsetsItsContent) {
  Vec2 scroll{0, 0};
  int rowPresses = 0, hiddenPresses = 0;
  probe.body = [&](Gui& gui) {
    scroll = gui.BeginScrollView({15, 100, 450, 130}, scroll, {0, 0, 450, 300});
    rowPresses += gui.Button({360, 5, 90, 25}, "Connect");
    hiddenPresses += gui.Button({360, 200, 90, 25}, "Connect");  // below the view until scrolled
    gui.EndScrollView();
  };
  TouchAtYDown({400, 115});
  t.Frame();
  EXPECT_EQ(rowPresses, 1);
  TouchAtYDown({400, 312}, 1);  // the hidden row's place, outside the view
  t.Frame();
  EXPECT_EQ(hiddenPresses, 0);

  // Dragging up by 150 pixels scrolls the content; it stops at its end (300 - 130).
  TouchAtYDown({200, 220}, 2);
  t.Frame();
  input.FeedTouchMove(2, {200, 640 - 70});
  t.Frame();
  EXPECT_FLOAT_EQ(scroll.y, 150);
  input.FeedTouchMove(2, {200, 640 - 0});
  t.Frame();
  EXPECT_FLOAT_EQ(scroll.y, 170);
}

TEST_F(GuiFixture, HeadlessBackendDrawsNothingAndChangesNothingUntouched) {
  Gui& gui = t.world.service<Gui>();
  EXPECT_FALSE(gui.backend().draws());
  bool on = true;
  float v = 0.25f;
  std::string text = "room";
  int presses = 0;
  Vec2 scroll{0, 3};
  probe.body = [&](Gui& g) {
    AutoResize(g, 480, 320);
    presses += g.Button({0, 0, 480, 320}, "everything");
    g.Label({0, 0, 100, 20}, "label");
    g.Box({0, 0, 100, 20}, "");
    on = g.Toggle({0, 0, 100, 20}, on, "on");
    v = g.HorizontalSlider({0, 0, 100, 20}, v, 0, 1);
    text = g.TextField({0, 0, 100, 20}, text);
    scroll = g.BeginScrollView({0, 0, 100, 100}, scroll, {0, 0, 100, 200});
    g.LayoutLabel("status");
    g.EndScrollView();
    g.DrawTexture({0, 0, 10, 10}, nullptr);
  };
  t.Frame();
  t.Frame();
  EXPECT_EQ(presses, 0);
  EXPECT_TRUE(on);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_EQ(text, "room");
  EXPECT_EQ(scroll, (Vec2{0, 3}));
}

TEST_F(GuiFixture, AutomaticLayoutStacksLabelsAndRows) {
  std::vector<Rect> placed;
  int presses = 0;
  probe.body = [&](Gui& gui) {
    Vec2 label = gui.CalcSize("Connecting", gui.skin.label);
    Vec2 room = gui.CalcSize("room1", gui.skin.label);
    Vec2 button = gui.CalcSize("Connect", gui.skin.button);
    gui.LayoutLabel("Connecting");
    gui.BeginHorizontal();
    gui.LayoutLabel("room1");
    gui.LayoutSpace(5);
    presses += gui.LayoutButton("Connect");
    gui.EndHorizontal();
    // The button sits right of the room name (and the space), on the row under the label.
    placed = {{4 + room.x + 4 + 5, 4 + label.y + 4, button.x, button.y}};
  };
  t.Frame();
  ASSERT_EQ(placed.size(), 1u);
  TouchAtYDown({placed[0].x + 1, placed[0].y + 1});
  t.Frame();
  EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace dw
