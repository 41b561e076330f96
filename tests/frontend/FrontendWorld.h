#pragma once
// The front end's test world: the real scene files over small fixture cars and arenas, an
// in-memory store, a GUI backend that keeps the texts of the last pass, and taps on GUI
// rectangles, UI elements and screen textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "frontend/changeCarScript.h"
#include "platform/core/Application.h"
#include "platform/data/DataFiles.h"
#include "platform/gui/AutoResize.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/QualitySettings.h"
#include "platform/ui/ScreenElements.h"
#include "platform/ui/UIPanel.h"
#include "game/PrefKeys.h"

namespace dw::test {

// Draws nothing but remembers every line of text of the current GUI pass.
class TextRecorder : public GuiBackend {
 public:
  explicit TextRecorder(std::vector<std::string>& out) : out_(out) {}
  bool draws() const override { return true; }
  void BeginFrame(int, int) override { out_.clear(); }
  void Text(std::string_view s, Vec2, float, Color, GuiLinear) override { out_.emplace_back(s); }

 private:
  std::vector<std::string>& out_;
};

struct FrontendWorld : TestWorld {
  static constexpr int W = 960, H = 640;
  Prefs& prefs = world.service<Prefs>();
  Input& input = world.service<Input>();
  std::vector<std::string> texts;  // drawn in the last GUI pass

  // fixtures: small arenas and cars over the real ones; without them the scenes and cars are
  // the game's own (a garage visit that goes on into the city).
  explicit FrontendWorld(bool fixtures = true) {
    if (fixtures) {
      auto& files = world.service<DataFiles>();
      files.AddOverlay(std::string(DW_TEST_DATA_DIR) + "/frontend_fixture");
      files.AddOverlay(std::string(DW_TEST_DATA_DIR) + "/derby_fixture");
    }
    auto& app = world.service<Application>();
    app.screenWidth = W;
    app.screenHeight = H;
    world.service<Gui>().SetBackend(std::make_unique<TextRecorder>(texts));
    QualitySettings::SetQualityLevel(3);  // the level is process-wide; every test starts from the default
  }

  // Loads a scene file and runs its first frame (Start).
  void Open(const std::string& scene) {
    scenes.LoadSceneNow(scene);
    Frame();
  }
  changeCarScript& Garage() { return *Find("garage").GetComponent<changeCarScript>(); }

  void Touch(Vec2 p) {
    input.FeedTouchBegin(3, p);
    Frame();
    input.FeedTouchEnd(3, p);
    Frame();
  }
  // The middle of a rectangle of the GUI's 480 x 320 canvas (this world's screen is 3:2, so
  // the canvas fills it).
  // The middle of a rectangle of the 480 x 320 GUI canvas, as a touch on the current screen.
  Vec2 GuiPoint(Rect r) {
    const auto& app = world.service<Application>();
    const Vec2 p = AutoResizeMatrix(app.screenWidth, app.screenHeight, 480, 320).Apply({r.x + r.width / 2, r.y + r.height / 2});
    return {p.x, app.screenHeight - p.y};
  }
  void TapGui(Rect r) { Touch(GuiPoint(r)); }
  // Only the frame the finger comes down in (buttons answer it): for a press that starts a
  // background load, whose end may come with the very next frame. The finger lifts next frame.
  void PressGui(Rect r) {
    input.FeedTouchBegin(3, GuiPoint(r));
    Frame();
    input.FeedTouchEnd(3, GuiPoint(r));
  }
  void TapUi(const std::string& name) {
    auto* e = FindPath(name).GetComponent<UIElement>();
    ASSERT_NE(e, nullptr) << name;
    Rect r = e->screenRect();
    Touch({r.x + r.width / 2, r.y + r.height / 2});
  }
  void TapTexture(const std::string& name) {
    Rect r = Find(name).GetComponent<ScreenTexture>()->screenRect();
    Touch({r.x + r.width / 2, r.y + r.height / 2});
  }
  bool Drawn(const std::string& s) const { return std::find(texts.begin(), texts.end(), s) != texts.end(); }
  // Text that word wrapping may have broken into lines.
  bool DrawnWrapped(const std::string& s) const {
    std::string all;
    for (const std::string& line : texts) all += line + " ";
    return all.find(s) != std::string::npos;
  }
  // "object/child/...": the first object of that name, then the path below it.
  GameObject& FindPath(const std::string& path) {
    const size_t slash = path.find('/');
    GameObject& root = Find(path.substr(0, slash));
    if (slash == std::string::npos) return root;
    Transform* t = root.transform().Find(path.substr(slash + 1));
    if (!t) throw std::runtime_error("no object " + path);
    return t->gameObject();
  }
  std::string UiText(const std::string& path) { return FindPath(path).GetComponent<UIText>()->text; }

  // Frames until the named scene runs. Asynchronous loads read their file on another thread;
  // waiting for it before each frame makes the count of frames independent of the machine's load.
  bool RunUntilScene(const std::string& name) {
    for (int i = 0; i < 2000 && scenes.activeSceneName() != name; ++i) {
      scenes.WaitForBackgroundRead();
      Frame();
    }
    return scenes.activeSceneName() == name;
  }
};

// GUI rectangles of the garage's screens.
namespace garage {
inline constexpr Rect kLeft{20, 130, 30, 30}, kRight{430, 130, 30, 30}, kBack{6, 285, 70, 30}, kNext{405, 285, 70, 30},
    kBuy{200, 275, 80, 40}, kYes{140, 180, 80, 40}, kNo{260, 180, 80, 40}, kOk{220, 175, 50, 55};
inline constexpr Rect kLow{170, 10, 140, 40}, kMedium{170, 60, 140, 40}, kHigh{170, 110, 140, 40}, kTilt{80, 160, 130, 40},
    kButtons{260, 160, 130, 40}, kSlider{120, 260, 240, 40}, kChaseForMoney{330, 10, 140, 40};
inline constexpr Rect kNameField{180, 150, 120, 25}, kNameOk{220, 195, 50, 25};
}  // namespace garage

}  // namespace dw::test
