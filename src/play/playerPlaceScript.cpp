#include "play/playerPlaceScript.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/ScreenElements.h"
#include "play/CarControl.h"
#include "game/DerbyRun.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(playerPlaceScript)

namespace {
CarControl* ControlOf(const Ref<GameObject>& car) { return car ? car->GetComponent<CarControl>() : nullptr; }

template <class T>
void Hide(const Ref<T>& element) {
  if (element) element->gameObject().SetActive(false);
}
}  // namespace

DerbyRun* playerPlaceScript::run() const { return world().findService<DerbyRun>(); }

GameObject* playerPlaceScript::playerCar() const {
  if (cars.empty()) {
    DerbyRun* r = followSceneScript ? run() : nullptr;
    return r ? r->playerCar.get() : nullptr;
  }
  if (humanCar < 0 || humanCar >= static_cast<int>(cars.size())) return nullptr;
  return cars[static_cast<size_t>(humanCar)].get();
}

bool playerPlaceScript::ShowsTheResult() const {
  if (!isActiveAndEnabled()) return false;
  if (!followSceneScript) return true;
  // A networked run never ends (a dead player respawns), and a run without bots (a mission
  // vehicle's among them) has no place to count: both keep the scene script's own handling.
  DerbyRun* r = run();
  return r && r->isMultiplayer == 0 && !r->bots.empty();
}

void playerPlaceScript::Start() {
  // The pictures belong to the end of the run, whatever the scene left them as.
  for (auto* p : {&playerLoose, &playerWin, &secondPlace, &thirdPlace}) Hide(*p);
  Hide(titleCaption);
  Hide(continueCaption);
  if (cars.empty()) return;
  for (size_t i = 0; i < cars.size(); ++i)
    if (CarControl* cc = ControlOf(cars[i]); cc && cc->human) humanCar = static_cast<int>(i);
  // Three of the five cars play, the player's among them. A car switched off here leaves the
  // scene script's run too, so the place counts only the bots that play.
  auto off = [&](size_t i) {
    if (i >= cars.size() || !cars[i]) return;
    cars[i]->SetActive(false);
    if (DerbyRun* r = run()) r->Withdraw(*cars[i]);
  };
  if (humanCar == 0 || humanCar == 3 || humanCar == 4) {
    off(2);
    off(1);
  } else {
    off(0);
    off(4);
  }
}

Rect playerPlaceScript::CardRect(int W, int H) {
  const int height = H * 2 / 5;
  const int width = std::min(height * 3 / 2, W - W / 8);
  return {static_cast<float>(-(width / 2)), static_cast<float>(H / 2 - H / 24 - height), static_cast<float>(width),
          static_cast<float>(height)};
}

void playerPlaceScript::Show(ScreenTexture* picture, const LangText& title, int prize) {
  isGameOver = true;
  const Application& app = world().service<Application>();
  const Rect card = CardRect(app.screenWidth, app.screenHeight);
  if (picture) {
    picture->pixelInset = card;
    picture->SetEnabled(true);
    picture->gameObject().SetActive(true);
  }
  // The bands the pictures leave for words: the title an eighth of the card below its top,
  // the way on a tenth of it above its bottom.
  const int language = world().service<Prefs>().GetInt(keys::kLanguage);
  auto caption = [&](const Ref<ScreenText>& text, const LangText& words, float fromBottom, float size) {
    if (!text) return;
    text->text = words.Get(language);
    text->anchor = TextAnchor::MiddleCenter;
    text->pixelOffset = {card.x + card.width / 2, card.y + card.height * fromBottom};
    text->fontSize = static_cast<int>(card.height * size);
    text->gameObject().SetActive(true);
  };
  caption(titleCaption, title, 7.0f / 8, 1.0f / 8);
  caption(continueCaption, continueText, 1.0f / 10, 1.0f / 15);
  if (prize > 0) {
    const int money = ChangeMoney(world().service<Prefs>(), prize);
    if (DerbyRun* r = run()) r->playerMoney = money;  // the HUD's copy
  }
  // A finger still on a driving button when the car died must not skip the result.
  heldAtResult_.clear();
  for (const Touch& t : world().service<Input>().touches()) heldAtResult_.insert(t.fingerId);
}

void playerPlaceScript::Update() {
  if (isGameOver) {
    LeaveOnTouch();
    return;
  }
  if (followSceneScript) {
    if (!ShowsTheResult() || !playerCar()) return;
    place = run()->place;
  }
  GameObject* car = playerCar();
  CarControl* cc = car ? car->GetComponent<CarControl>() : nullptr;
  // A derby that went quiet ends with the player alive, placed by hit points.
  const bool endedQuiet = followSceneScript && run()->endedQuiet;
  if ((cc && !cc->isAlife) || endedQuiet) {
    if (place >= 4)
      Show(playerLoose.get(), loseTitle, 0);
    else if (place == 3)
      Show(thirdPlace.get(), thirdTitle, kThirdPrize);
    else if (place == 2)
      Show(secondPlace.get(), secondTitle, kSecondPrize);
  }
  if (!isGameOver && place == 1) Show(playerWin.get(), firstTitle, kFirstPrize);
}

void playerPlaceScript::LeaveOnTouch() {
  const auto& touches = world().service<Input>().touches();
  std::erase_if(heldAtResult_, [&](int id) {
    return std::none_of(touches.begin(), touches.end(), [id](const Touch& t) { return t.fingerId == id; });
  });
  // Only the first touch counts, as if several were one.
  auto first = std::find_if(touches.begin(), touches.end(),
                            [&](const Touch& t) { return !heldAtResult_.count(t.fingerId); });
  if (first == touches.end()) return;
  Acc = first->position;
  if (leaving_ || !(Acc.x > 0 && Acc.y > 0)) return;
  leaving_ = true;  // one load: touches while the garage loads change nothing
  world().service<Prefs>().SetInt(keys::kScene, 1);
  world().service<SceneManager>().LoadSceneAsync("garage");
}

}  // namespace dw
