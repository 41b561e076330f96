/*
 * Keeps lists of the enabled screen elements and uses them both to draw and to route touches. The
 * lists hold plain pointers, so an element must be removed before it goes away; the elements do
 * this in OnDisable. BeginGUI draws textures and texts by depth, then the UI elements in
 * DrawOrder. DispatchPresses walks that same order backwards, so the element drawn on top is the
 * first to be offered a touch.
 */
#include "platform/ui/ScreenUi.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/ui/ScreenElements.h"
#include "platform/ui/UIPanel.h"

namespace dw {

ScreenUi::ScreenUi(World& world) : world_(world), gui_(world.service<Gui>()) {}

void ScreenUi::Add(ScreenTexture* t) { textures_.push_back(t); }
void ScreenUi::Remove(ScreenTexture* t) { std::erase(textures_, t); }
void ScreenUi::Add(ScreenText* t) { texts_.push_back(t); }
void ScreenUi::Remove(ScreenText* t) { std::erase(texts_, t); }
void ScreenUi::Add(UIElement* e) { elements_.push_back(e); }
void ScreenUi::Remove(UIElement* e) {
  std::erase(elements_, e);
  // A button switched off while held would otherwise still show its pressed colour when it comes
  // back.
  if (auto* b = dynamic_cast<UIButton*>(e)) b->heldFinger_ = -1;
}

std::vector<UIElement*> ScreenUi::DrawOrder() const {
  // Roots (no element above them) by sort order, each followed by its hierarchy.
  struct Root {
    UIElement* e;
    int sort;
    size_t seq;
  };
  std::vector<Root> roots;
  for (size_t i = 0; i < elements_.size(); ++i) {
    UIElement* e = elements_[i];
    Transform* p = e->transform().parent();
    // Elements below another element are collected through their root further down; listing them
    // here too would draw them twice.
    if (p && p->gameObject().GetComponentInParent<UIElement>()) continue;
    // Two elements on one object: the first one's hierarchy already includes the second.
    if (std::any_of(roots.begin(), roots.end(), [&](const Root& r) { return &r.e->gameObject() == &e->gameObject(); }))
      continue;
    auto* panel = dynamic_cast<UIPanel*>(e);
    roots.push_back({e, panel ? panel->sortOrder : 0, i});
  }
  // Stable, so roots with equal sort keep the order they were added in: sorts 5, 0, 5 become 0,
  // then the two fives as they came.
  std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) { return a.sort < b.sort; });
  std::vector<UIElement*> out;
  for (const Root& r : roots)
    for (UIElement* e : r.e->gameObject().GetComponentsInChildren<UIElement>())
      if (e->isActiveAndEnabled()) out.push_back(e);
  return out;
}

void ScreenUi::BeginGUI() {
  const float h = static_cast<float>(world_.service<Application>().screenHeight);
  // Flips to the GUI's y-down space: on a 600-pixel screen a rectangle at y 100, height 50, has
  // its top at 150 and so lands at y 450.
  auto yDown = [h](Rect r) { return Rect{r.x, h - r.yMax(), r.width, r.height}; };

  // Screen textures and texts share one depth order; equal depths keep the order they came on.
  struct Item {
    float depth;
    size_t seq;
    ScreenTexture* tex;
    ScreenText* text;
  };
  std::vector<Item> items;
  for (ScreenTexture* t : textures_) items.push_back({t->depth, items.size(), t, nullptr});
  // Texts go in after all textures, so at equal depth a text is drawn over a texture, whichever
  // was enabled first.
  for (ScreenText* t : texts_) items.push_back({t->depth, items.size(), nullptr, t});
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });
  for (const Item& it : items) {
    if (it.tex) {
      gui_.DrawScreenQuad(yDown(it.tex->screenRect()), it.tex->texture.get(), it.tex->color);
    } else if (!it.text->text.empty()) {
      // screenRect has already applied the anchor's row, so only the column is passed on, as an
      // upper-row anchor: value 7 becomes 1.
      const int col = static_cast<int>(it.text->anchor) % 3;
      gui_.DrawScreenText(yDown(it.text->screenRect()), it.text->text, static_cast<float>(it.text->fontSize),
                          it.text->color, static_cast<TextAnchor>(col), false);
    }
  }

  for (UIElement* e : DrawOrder()) e->Draw(gui_, yDown(e->screenRect()));
}

void ScreenUi::DispatchPresses() {
  const long frame = world_.time().frameCount;
  // Each button's Update calls this; without the stamp the same began touches would press once per
  // button.
  if (dispatchedFrame_ == frame) return;
  dispatchedFrame_ = frame;

  std::vector<UIElement*> order = DrawOrder();
  const auto& touches = world_.service<Input>().touches();
  // Lets go of buttons whose finger has ended, was cancelled or is no longer listed.
  for (UIElement* e : order)
    if (auto* b = dynamic_cast<UIButton*>(e); b && b->heldFinger_ >= 0) {
      bool down = std::any_of(touches.begin(), touches.end(), [&](const Touch& t) {
        return t.fingerId == b->heldFinger_ && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
      });
      if (!down) b->heldFinger_ = -1;
    }

  // Find every press first, then run them: a handler may switch panels, and the touch that
  // opened a panel must not also press what the new panel puts under it.
  std::vector<Ref<UIButton>> pressed;
  for (const Touch& t : touches) {
    if (t.phase != TouchPhase::Began) continue;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      UIElement* e = *it;
      if (!e->blocksTouches() || !e->Contains(t.position)) continue;
      if (auto* b = dynamic_cast<UIButton*>(e); b && b->interactable) {
        b->heldFinger_ = t.fingerId;
        pressed.emplace_back(b);
      }
      // The topmost blocker takes the touch even if it is an image or a disabled button, so
      // nothing beneath it is pressed.
      break;
    }
  }
  // An earlier handler may have destroyed a later button, hence the check; Press itself tests
  // interactable again.
  for (auto& b : pressed)
    if (b) b->Press();
}

}  // namespace dw
