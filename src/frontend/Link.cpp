/*
 * Draws a store page and opens its address on a click; the drawing is shared, and removeAds
 * overrides just the button's place and the address.
 */
#include "frontend/Link.h"

#include "frontend/LinkSettings.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/gui/AutoResize.h"
#include "platform/gui/Gui.h"

namespace dw {

DW_COMPONENT(Link)
DW_COMPONENT_NAMED(removeAds, "remove ads")

std::string Link::address(const LinkSettings& links) const { return links.makerGames.url; }
std::string removeAds::address(const LinkSettings& links) const { return links.thisGame.url; }

void Link::OnGUI() {
  Gui& gui = Gui::Of(*this);
  gui.skin = skin;
  if (window != 0) return;
  // Drawn before AutoResize because it is measured in screen pixels; the button after it uses 480
  // × 320 coordinates.
  gui.Box({0, 0, static_cast<float>(gui.screenWidth()), static_cast<float>(gui.screenHeight())}, "", style);
  AutoResize(gui, 480, 320);
  if (gui.Button(buttonRect(), "", link)) {
    const std::string url = address(Links(world()));
    if (!url.empty()) world().service<Application>().OpenURL(url);
  }
}

}  // namespace dw
