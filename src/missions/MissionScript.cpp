/*
 * Runs one delivery from offer to payment by switching its two child areas and the compass on and
 * off. The areas report touches through flags, FixedUpdate turns the flags into dialogs, and the
 * dialog buttons move the run forward. The mission's own isInProgress and the scene's are set
 * together on Yes and cleared together by the end button.
 */
#include "missions/MissionScript.h"

#include "missions/MissionReward.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "play/mainSceneScript.h"

namespace dw {

DW_COMPONENT(MissionScript)

void MissionScript::Awake() {
  compas = world().Find("compas");
  mainSceneObject = world().Find("mainSceneObject");
}

void MissionScript::Start() {
  if (Transform* t = transform().Find("Start")) missionStart = &t->gameObject();
  if (Transform* t = transform().Find("End")) missionEnd = &t->gameObject();
  if (compas && compas->activeSelf()) compas->SetActive(false);
  if (missionEnd) missionEnd->SetActive(false);
  ReadLanguage();
  FillTexts();
}

// Only the offer waits for an idle scene; the end dialog must show during this mission's own run,
// when the scene is busy.
void MissionScript::FixedUpdate() { ShowDialogs(isStartTouch && !sceneInProgress(), isEndTouch); }

void MissionScript::ButtonStartMissionYesClick() {
  if (!TakeAccept()) return;
  if (missionStart) missionStart->SetActive(false);
  if (missionEnd) missionEnd->SetActive(true);
  isStartTouch = false;
  isInProgress = true;
  mainSceneScript* s = scene();
  if (s) s->isInProgress = true;
  if (compas) compas->SetActive(true);
  if (!s) return;
  s->compasTarget = missionEnd;
  // This object is skipped because it still has to run FixedUpdate to show the end dialog.
  for (const Ref<GameObject>& m : s->missions)
    if (m && m.get() != &gameObject()) m->SetActive(false);
}

void MissionScript::ButtonStartMissionNoClick() { Decline(); }

void MissionScript::ButtonEndMissionClick() {
  if (!TakeEnd()) return;
  isEndTouch = false;
  if (compas) compas->SetActive(false);
  isInProgress = false;
  mainSceneScript* s = scene();
  if (s) s->isInProgress = false;
  if (missionEnd) missionEnd->SetActive(false);
  if (missionStart) missionStart->SetActive(true);
  PayMissionReward(world(), missionReward);
  if (s)
    for (const Ref<GameObject>& m : s->missions)
      if (m) m->SetActive(true);
}

}  // namespace dw
