/*
 * Adds a reward to two separate balances and announces it; outside a play scene only the stored
 * money changes.
 */
#include "missions/MissionReward.h"

#include "game/DerbyRun.h"
#include "game/PrefKeys.h"
#include "platform/core/World.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/ScreenElements.h"
#include "play/mainSceneScript.h"

namespace dw {

std::string RewardText(int reward) { return "+" + MoneyText(reward); }

int PayMissionReward(World& world, int reward) {
  if (DerbyRun* run = world.findService<DerbyRun>()) run->playerMoney = AddMoney(run->playerMoney, reward);
  // Not copied from the run: with 300 on the HUD and 450 stored, a reward of 500 gives 800 and
  // 950.
  const int stored = ChangeMoney(world.service<Prefs>(), reward);
  if (GameObject* scene = world.Find("mainSceneObject"))
    if (auto* script = scene->GetComponent<mainSceneScript>())
      if (ScreenText* message = script->fivePoints.get()) {
        message->text = RewardText(reward);
        message->gameObject().SetActive(true);
      }
  return stored;
}

}  // namespace dw
