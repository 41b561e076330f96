#pragma once
// One play scene's run as the cars, the HUD, the cameras and the result screen share it: the
// player's car, the bots and the player's place. The scene script begins a run when its scene
// starts and ends it when the scene goes, so outside a play scene there is none:
//
//   if (DerbyRun* run = world().findService<DerbyRun>()) run->BotWrecked();
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace dw {

struct DerbyRun {
  // A derby in which no car has hit another for this long would otherwise never end (bots
  // stuck apart, the player hiding): it ends with places by hit points.
  static constexpr float kQuietLimit = 60;  // s of scene time

  Ref<GameObject> playerCar;
  std::vector<Ref<GameObject>> bots;  // in spawn order
  int place = 0;                      // the player's place: bots still in the derby + 1
  int isMultiplayer = 0;              // the stored "isMultiplayer": 0 single player, 1 networked
  // False for a run in a mission vehicle (a car whose catalogue entry names a mission group):
  // the scene spawns no derby bots and no derby result ends the run; the player drives the
  // city for the missions. A plain car's run is a derby in the square, city or not.
  bool isDerby = true;
  int playerMoney = 0;                // the HUD's copy of the money; rewards add to it
  float lastHit = 0;                  // s, scene time of the last impact of one car on another
  bool endedQuiet = false;            // the derby went quiet and was ended by hit points

  // A bot is out of the derby: the player moves up one place.
  void BotWrecked() { --place; }
  // A bot taken out before the derby began (an arena thinned to fewer cars): it no longer
  // counts, neither as a bot nor for the place. A car that is not a bot of this run changes nothing.
  void Withdraw(const GameObject& car);
  // One car hit another hard enough to count.
  void CarHit(float now) { lastHit = now; }
  // Called every fixed step: a single-player derby still undecided after kQuietLimit without a
  // hit ends, the player placed behind every live bot with more hit points (a tie goes to the
  // player).
  void EndIfQuiet(float now);
};

}  // namespace dw
