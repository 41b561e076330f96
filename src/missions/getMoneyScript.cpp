/*
 * Writes the player's stored money into the UIText on the same object, passing 0 as the default
 * amount.
 */
#include "missions/getMoneyScript.h"

#include "game/PrefKeys.h"
#include "platform/core/World.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/UIPanel.h"

namespace dw {

DW_COMPONENT(getMoneyScript)

void getMoneyScript::Start() {
  const int money = GetOrCreateInt(world().service<Prefs>(), keys::kPlayerMoney, 0);
  if (auto* t = GetComponent<UIText>()) t->text = MoneyText(money);
}

}  // namespace dw
