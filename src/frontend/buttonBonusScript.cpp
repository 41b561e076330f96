#include "frontend/buttonBonusScript.h"

#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/gui/AutoResize.h"
#include "platform/gui/Gui.h"
#include "platform/prefs/Prefs.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(buttonBonusScript)

void buttonBonusScript::OnGUI() {
  Gui& gui = Gui::Of(*this);
  AutoResize(gui, 480, 320);
  if (world().service<Prefs>().HasKey(gameName)) return;
  if (gui.Button(buttonPositionDimension, "", gameButton)) Press();
}

void buttonBonusScript::Press() {
  Prefs& prefs = world().service<Prefs>();
  // Money and the taken mark are committed together, before the store page opens: a phone that
  // ends the game once the store is in front neither loses the bonus nor pays it twice.
  const int money = prefs.HasKey(keys::kPlayerMoney) ? prefs.GetInt(keys::kPlayerMoney) + kBonus : kBonus;
  prefs.SetInts({{keys::kPlayerMoney, money}, {gameName, 1}});
  const std::string url = gameURL.empty() ? Links(world()).PromotedURL(gameName) : gameURL.url;
  if (!url.empty()) world().service<Application>().OpenURL(url);
}

}  // namespace dw
