/*
 * Keeps the player's place in step as bots are withdrawn, and settles a derby that has gone quiet.
 */
#include "game/DerbyRun.h"

#include "game/CarState.h"

#include <vector>

namespace dw {

namespace {
const CarState* StateOf(const Ref<GameObject>& car) { return car ? car->GetComponent<CarState>() : nullptr; }
}  // namespace

void DerbyRun::Withdraw(const GameObject& car) {
  // The place moves only if a bot was really erased, so withdrawing twice is harmless.
  if (std::erase_if(bots, [&](const Ref<GameObject>& b) { return b == &car; }) > 0) --place;
}

void DerbyRun::EndIfQuiet(float now) {
  const CarState* player = StateOf(playerCar);
  if (endedQuiet || isMultiplayer != 0 || bots.empty() || !player || !player->isAlife || place <= 1) return;
  if (now - lastHit <= kQuietLimit) return;
  int ahead = 0;
  // With the player at 400 and live bots at 700, 400 and 100, only one is ahead: place 2.
  for (const Ref<GameObject>& b : bots)
    if (const CarState* s = StateOf(b); s && s->isAlife && s->hitPoints > player->hitPoints) ++ahead;
  place = ahead + 1;
  endedQuiet = true;
}

}  // namespace dw
