#pragma once
// What a delivery and an ambulance mission share: the reward, the offer dialog (Yes and No)
// and the end dialog (one button) with their texts in the player's language, the touch and
// progress flags, and the rules that keep a mission from paying twice.
//
// Each mission owns its own pair of dialogs: a dialog shown by one mission's step and hidden by
// another's would flicker, and a button bound to one mission must never finish another.
//
// A button acts only in the state its dialog is shown for, and hides the dialog itself: two
// fingers landing in one frame press a button twice, and taps while the game is paused (no
// fixed step runs to hide the dialog) press it as often as they land.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/Reflection.h"
#include "platform/ui/UIPanel.h"

namespace dw {

class mainSceneScript;

class MissionDialogs : public Behaviour {
 public:
  int missionReward = 0;  // money units paid on completion
  float missionTime = 0;  // s; scene data that no step reads (missions have no time limit)
  bool isStartTouch = false;
  bool isEndTouch = false;
  bool isInProgress = false;
  Ref<GameObject> startMissionDialog;  // the offer: Yes and No
  Ref<GameObject> endMissionDialog;    // the end: one button that pays
  Ref<UIText> missionNameUIText, missionUIText, missionMoneyUIText, missionEndUIText;
  LangText missionNameText, missionText, missionEndText;
  int language = 0;
  Ref<GameObject> mainSceneObject;  // found by name

  void OnDisable() override;

  template <class T>
  static void ReflectDialogs(T& t) {
    t.field("missionReward", &MissionDialogs::missionReward)
        .field("missionTime", &MissionDialogs::missionTime)
        .field("startMissionDialog", &MissionDialogs::startMissionDialog)
        .field("endMissionDialog", &MissionDialogs::endMissionDialog)
        .field("missionNameUIText", &MissionDialogs::missionNameUIText)
        .field("missionUIText", &MissionDialogs::missionUIText)
        .field("missionMoneyUIText", &MissionDialogs::missionMoneyUIText)
        .field("missionEndUIText", &MissionDialogs::missionEndUIText)
        .field("missionNameText", &MissionDialogs::missionNameText)
        .field("missionText", &MissionDialogs::missionText)
        .field("missionEndText", &MissionDialogs::missionEndText);
  }

 protected:
  mainSceneScript* scene() const;
  // The scene script's flag: some mission of this run is in progress.
  bool sceneInProgress() const;
  // "language", created as 0 when missing.
  void ReadLanguage();
  // Title, description, reward ("500$") and end message in `language`.
  void FillTexts();
  void ShowDialogs(bool offer, bool end);
  // True when the offer is what the player sees (this mission touched, none in progress); the
  // offer dialog is then hidden. A Yes that finds anything else does nothing.
  bool TakeAccept();
  // True when the end dialog is what the player sees (this mission in progress, the player in
  // its end area); the end dialog is then hidden. An end press that finds anything else does
  // nothing, so each completion pays once.
  bool TakeEnd();
  // Declining: the offer goes at once.
  void Decline();
};

}  // namespace dw
