#pragma once
// The countdown of timed ads: while it runs (sDShow), every timeDelay seconds of game time it
// shows one ad, and in the last three seconds before each it shows a warning text when a video
// is ready. It stands still while the game's time scale is 0. The warning text is an instance
// of the textGo template (its first child carries the UI text), kept across scene loads like
// the scheduler's own object.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"

namespace dw {

class UIText;

class ShowAddVelaAds : public Behaviour {
 public:
  bool IntertitialInTime = true;  // true: an interstitial first, else a video; false: the reverse
  TemplateRef textGo;
  Ref<UIText> text;
  float timeDelay = 180;  // s of game time between timed ads
  float timer = 180;      // s left until the next timed ad
  bool sDShow = false;    // the countdown runs

  bool StartDelayShow() const { return sDShow; }
  // true while running changes nothing; anything else sets the flag and restarts the timer.
  void SetStartDelayShow(bool show);

  // The warning for the seconds left, whole seconds with the fraction dropped.
  static std::string WarningText(float secondsLeft);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void Reflect(auto& t) {
    t.field("IntertitialInTime", &ShowAddVelaAds::IntertitialInTime)
        .field("textGo", &ShowAddVelaAds::textGo)
        .field("timeDelay", &ShowAddVelaAds::timeDelay)
        .field("timer", &ShowAddVelaAds::timer);
  }

 private:
  void SetTextShown(bool on);
  Ref<GameObject> textInstance_;
};

}  // namespace dw
