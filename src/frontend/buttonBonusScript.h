#pragma once
// A button that advertises another game: pressed once, it pays 500 money and opens the game's
// store page; from then on (the game's name is its preference key) it is no longer drawn.
#include <string>

#include "frontend/LinkSettings.h"
#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"
#include "platform/gui/GuiStyle.h"

namespace dw {

class buttonBonusScript : public Behaviour {
 public:
  static constexpr int kBonus = 500;  // money units, once per promoted game

  GuiStyle gameButton;
  Rect buttonPositionDimension;  // in the 480 × 320 GUI space
  std::string gameName;          // the preference key; 1 = bonus taken
  WebAddress gameURL;            // empty: the promoted game's address in the "links" settings

  void OnGUI() override;
  // Pays the bonus and marks it taken, in one commit, then opens the store page.
  void Press();

  static void Reflect(auto& t) {
    t.field("gameButton", &buttonBonusScript::gameButton)
        .field("buttonPositionDimension", &buttonBonusScript::buttonPositionDimension)
        .field("gameName", &buttonBonusScript::gameName)
        .field("gameURL", &buttonBonusScript::gameURL);
  }
};

}  // namespace dw
