#pragma once
// What the rest of the game reads of a drivable car's derby state, without the derby logic
// itself (CarControl, in the play scene, is the component that carries it): the garage marks
// its display car as the player's, the HUD and the result screen read hit points and life,
// traffic and missions ask who drives.
#include "platform/core/Behaviour.h"

namespace dw {

class CarState : public Behaviour {
 public:
  // A car's hit points when it is whole: the car templates start with it, the HUD's bar and
  // the health billboards show the share of it that is left.
  static constexpr float kFullHitPoints = 1000;

  int carIndex = 0;        // its place in the car catalogue
  bool human = false;      // the player drives it: no bot logic runs
  float hitPoints = 100;   // templates carry their own start value; -1 once dead
  bool isAlife = true;
};

}  // namespace dw
