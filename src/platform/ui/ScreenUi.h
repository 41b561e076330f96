#pragma once
// The service that draws the screen elements and UI panels each GUI pass and turns touches
// into UI button presses. Elements find it themselves when they are switched on.
#include <vector>

#include "platform/core/WorldSystem.h"

namespace dw {

class World;
class Gui;
class ScreenTexture;
class ScreenText;
class UIElement;

class ScreenUi : public WorldSystem {
 public:
  explicit ScreenUi(World& world);
  // Right after the GUI opens its frame, so every OnGUI control lands on top.
  int order() const override { return 110; }
  void BeginGUI() override;

  // Presses of this frame's touches that began, each on the topmost element under it; runs
  // once a frame, at the first button's Update.
  void DispatchPresses();

  void Add(ScreenTexture* t);
  void Remove(ScreenTexture* t);
  void Add(ScreenText* t);
  void Remove(ScreenText* t);
  void Add(UIElement* e);
  void Remove(UIElement* e);

  // UI elements in drawing order (later ones on top).
  std::vector<UIElement*> DrawOrder() const;

 private:
  World& world_;
  Gui& gui_;
  std::vector<ScreenTexture*> textures_;
  std::vector<ScreenText*> texts_;
  std::vector<UIElement*> elements_;
  long dispatchedFrame_ = -1;
};

}  // namespace dw
