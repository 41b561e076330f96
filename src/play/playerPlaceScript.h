#pragma once
// The derby's result screen. When the player's car dies, or when the place is first, it shows
// one of four full-screen pictures (lost, third, second, first), pays the place's prize into
// the stored money once, and on a touch returns to the garage.
//
// - An arena whose five cars are placed in the scene lists them (`cars`): the screen thins
//   them to three around the player's car (the last one marked human) at start.
// - The place is the scene's own value `place`, or with `followSceneScript` the derby run's
//   counter, which every bot's death lowers: the player dying with n bots still alive is place
//   n + 1 and the last bot's death is first place, alive or not. An arena whose cars the scene
//   setup spawns follows the run and lists no cars; "derbytrack" places its cars and follows
//   the run (the scene script drives the placed cars, and the two cars thinned out leave it).
#include <set>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace dw {

struct DerbyRun;
class ScreenTexture;

class playerPlaceScript : public Behaviour {
 public:
  std::vector<Ref<GameObject>> cars;  // the placed arena's cars, each with a CarControl
  int place = 4;
  Ref<ScreenTexture> playerLoose, playerWin, secondPlace, thirdPlace;
  int humanCar = 0;  // index in cars of the player's car
  bool isGameOver = false;
  Vec2 Acc;          // px, the last touch tested
  bool followSceneScript = false;

  static constexpr int kFirstPrize = 150, kSecondPrize = 100, kThirdPrize = 50;

  void Start() override;
  void Update() override;

  // Whether this screen ends the current run: the scene script's own end message gives way to
  // it. A spawned arena's run is a derby only in single player with bots to beat.
  bool ShowsTheResult() const;

  static void Reflect(auto& t) {
    t.field("cars", &playerPlaceScript::cars)
        .field("place", &playerPlaceScript::place)
        .field("playerLoose", &playerPlaceScript::playerLoose)
        .field("playerWin", &playerPlaceScript::playerWin)
        .field("secondPlace", &playerPlaceScript::secondPlace)
        .field("thirdPlace", &playerPlaceScript::thirdPlace)
        .field("humanCar", &playerPlaceScript::humanCar)
        .field("followSceneScript", &playerPlaceScript::followSceneScript);
  }

 private:
  DerbyRun* run() const;
  GameObject* playerCar() const;
  void Show(ScreenTexture* picture, int prize);
  void LeaveOnTouch();
  bool leaving_ = false;
  std::set<int> heldAtResult_;  // fingers already down when the result appeared
};

}  // namespace dw
