/*
 * Fills, shows and hides a mission's two dialogs and decides whether a button press counts. The
 * touch flags and isInProgress are the shared state: the Take methods test them, hide the dialog
 * and return true, leaving the mission's own work to the caller. Dialogs and texts that are not
 * set are skipped.
 */
#include "missions/MissionDialogs.h"

#include "game/PrefKeys.h"
#include "platform/core/World.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/UIPanel.h"
#include "play/mainSceneScript.h"

namespace dw {

mainSceneScript* MissionDialogs::scene() const {
  return mainSceneObject ? mainSceneObject->GetComponent<mainSceneScript>() : nullptr;
}

bool MissionDialogs::sceneInProgress() const {
  const mainSceneScript* s = scene();
  return s && s->isInProgress;
}

// Must run before FillTexts, which picks texts by this value.
void MissionDialogs::ReadLanguage() { language = GetOrCreateInt(world().service<Prefs>(), keys::kLanguage, 0); }

void MissionDialogs::FillTexts() {
  if (UIText* t = missionNameUIText.get()) t->text = missionNameText.Get(language);
  if (UIText* t = missionUIText.get()) t->text = missionText.Get(language);
  if (UIText* t = missionMoneyUIText.get()) t->text = MoneyText(missionReward);
  if (UIText* t = missionEndUIText.get()) t->text = missionEndText.Get(language);
}

void MissionDialogs::ShowDialogs(bool offer, bool end) {
  if (GameObject* d = startMissionDialog.get()) d->SetActive(offer);
  if (GameObject* d = endMissionDialog.get()) d->SetActive(end);
}

// A mission switched off no longer runs the step that hides its dialogs.
void MissionDialogs::OnDisable() { ShowDialogs(false, false); }

bool MissionDialogs::TakeAccept() {
  // Also refuses while another mission of the scene is running.
  if (!isStartTouch || isInProgress || sceneInProgress()) return false;
  if (GameObject* d = startMissionDialog.get()) d->SetActive(false);
  return true;
}

bool MissionDialogs::TakeEnd() {
  // Neither flag is changed here, so the caller must clear isInProgress, or a second press would
  // be accepted again.
  if (!isInProgress || !isEndTouch) return false;
  if (GameObject* d = endMissionDialog.get()) d->SetActive(false);
  return true;
}

void MissionDialogs::Decline() {
  // With the flag down, a late Yes is refused by TakeAccept.
  isStartTouch = false;
  if (GameObject* d = startMissionDialog.get()) d->SetActive(false);
}

}  // namespace dw
