#pragma once
// The store link pages: a full-screen backdrop with one link button that opens a store address
// from the "links" settings. `Link` opens the store's listing of the maker's games, `remove
// ads` (its scene-data name) this game's own store page. With `window` not 0 a page draws
// nothing.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"
#include "platform/gui/GuiStyle.h"

namespace dw {

struct LinkSettings;

class Link : public Behaviour {
 public:
  int window = 0;  // 0: the page shows; anything else hides it
  GuiStyle link;   // the link button
  GuiStyle style;  // the full-screen backdrop
  GuiSkin skin = GuiSkin::Default();

  void OnGUI() override;

  static void Reflect(auto& t) {
    t.field("window", &Link::window).field("link", &Link::link).field("style", &Link::style).field("skin", &Link::skin);
  }

 protected:
  // The button's place in the 480 × 320 GUI space, and the address it opens.
  virtual Rect buttonRect() const { return {300, 3, 115, 29}; }
  virtual std::string address(const LinkSettings& links) const;
};

class removeAds : public Link {
 protected:
  Rect buttonRect() const override { return {5, 80, 70, 39}; }
  std::string address(const LinkSettings& links) const override;
};

}  // namespace dw
