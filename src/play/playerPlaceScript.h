#pragma once
// The derby's result screen. When the player's car dies, or when the place is first, it shows
// one of four full-screen pictures (lost, third, second, first), pays the place's prize into
// the stored money once, and on a touch returns to the garage.
//
// The picture is a card over the top of the screen, not across its middle, so the player's
// wreck (or car) stays in view beneath it; its words are screen texts in the player's language
// laid over the card's bands, not letters painted into the picture.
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
#include "platform/data/Reflection.h"

namespace dw {

struct DerbyRun;
class ScreenTexture;
class ScreenText;

class playerPlaceScript : public Behaviour {
 public:
  std::vector<Ref<GameObject>> cars;  // the placed arena's cars, each with a CarControl
  int place = 4;
  Ref<ScreenTexture> playerLoose, playerWin, secondPlace, thirdPlace;
  int humanCar = 0;  // index in cars of the player's car
  bool isGameOver = false;
  Vec2 Acc;          // px, the last touch tested
  bool followSceneScript = false;
  // The card's words: its title by place, and how to go on.
  Ref<ScreenText> titleCaption, continueCaption;
  LangText loseTitle, thirdTitle, secondTitle, firstTitle, continueText;

  static constexpr int kFirstPrize = 150, kSecondPrize = 100, kThirdPrize = 50;

  // The card in pixels from the screen's centre (y up): two fifths of the screen's height
  // tall, 3:2 unless the screen is narrower, centred across, a 24th of the height below the
  // top edge.
  static Rect CardRect(int screenWidth, int screenHeight);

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
        .field("followSceneScript", &playerPlaceScript::followSceneScript)
        .field("titleCaption", &playerPlaceScript::titleCaption)
        .field("continueCaption", &playerPlaceScript::continueCaption)
        .field("loseTitle", &playerPlaceScript::loseTitle)
        .field("thirdTitle", &playerPlaceScript::thirdTitle)
        .field("secondTitle", &playerPlaceScript::secondTitle)
        .field("firstTitle", &playerPlaceScript::firstTitle)
        .field("continueText", &playerPlaceScript::continueText);
  }

 private:
  DerbyRun* run() const;
  GameObject* playerCar() const;
  void Show(ScreenTexture* picture, const LangText& title, int prize);
  void LeaveOnTouch();
  bool leaving_ = false;
  std::set<int> heldAtResult_;  // fingers already down when the result appeared
};

}  // namespace dw
