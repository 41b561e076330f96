/*
 * Counts down in Update and, at zero, leaves the choice of ad to velaAds::ShowPreferred;
 * velaAds::Init sets timeDelay before SetStartDelayShow, which copies it into the timer.
 */
#include "ads/ShowAddVelaAds.h"

#include "ads/velaAds.h"
#include "platform/ads/Ads.h"
#include "platform/core/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/UIPanel.h"

namespace dw {

DW_COMPONENT(ShowAddVelaAds)

void ShowAddVelaAds::SetStartDelayShow(bool show) {
  // Going from one scene with timed ads to another keeps the seconds already counted, so frequent
  // scene changes do not put the ad off.
  if (show && sDShow) return;
  sDShow = show;
  timer = timeDelay;
}

std::string ShowAddVelaAds::WarningText(float secondsLeft) {
  return "Advertising will start in... " + std::to_string(static_cast<int>(secondsLeft)) + " sec";
}

void ShowAddVelaAds::SetTextShown(bool on) {
  if (text) text->gameObject().SetActive(on);
}

void ShowAddVelaAds::Start() {
  if (destroying()) return;  // the second scheduler of a reloaded first scene
  if (!textGo.empty()) {
    if (GameObject* g = world().service<SceneManager>().Instantiate(textGo.name)) {
      textInstance_ = g;
      const auto& kids = g->transform().children();
      if (!kids.empty()) text = kids.front()->gameObject().GetComponent<UIText>();
      world().DontDestroyOnLoad(*g);
    }
  }
  SetTextShown(false);
  timer = timeDelay;
}

void ShowAddVelaAds::OnDestroy() {
  // The instance outlives scene loads, so nothing but this call ties its end to the countdown's.
  if (textInstance_) world().Destroy(*textInstance_);
}

void ShowAddVelaAds::Update() {
  if (!sDShow) {
    SetTextShown(false);
    timer = timeDelay;
    return;
  }
  timer -= time().deltaTime;
  Ads& ads = world().service<Ads>();
  if (timer <= 3 && ads.IsVideoReady()) {
    SetTextShown(true);
    if (text) text->text = WarningText(timer);
  }
  if (timer <= 0) {
    // Restarts whether or not an ad is ready; if none is, the next try comes a full timeDelay
    // later.
    timer = timeDelay;
    SetTextShown(false);
    velaAds::ShowPreferred(ads, IntertitialInTime);
  }
}

}  // namespace dw
