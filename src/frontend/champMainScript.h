#pragma once
// The championship menu: start a new championship (after a yes/no dialog that warns the
// progress is reset), continue in the garage, or go back to the main menu. Touch-driven image
// buttons; the dialog's pictures get an empty rectangle while it is closed, so nothing can hit
// them then. While the dialog is open its warning is written over the splash in the player's
// language.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/Reflection.h"

namespace dw {

class ScreenTexture;
class ScreenText;

class champMainScript : public Behaviour {
 public:
  Ref<ScreenTexture> newChampionship, continueChamp, buttonPrev, mainTexture, buttonNo, buttonYes, newChampSplash;
  bool isDialogBox = false;
  Ref<ScreenText> dialogCaption;  // shown exactly while the dialog is open
  LangText dialogText;

  void Start() override;
  void Update() override;

  static void Reflect(auto& t) {
    t.field("newChampionship", &champMainScript::newChampionship)
        .field("continueChamp", &champMainScript::continueChamp)
        .field("buttonPrev", &champMainScript::buttonPrev)
        .field("mainTexture", &champMainScript::mainTexture)
        .field("buttonNo", &champMainScript::buttonNo)
        .field("buttonYes", &champMainScript::buttonYes)
        .field("newChampSplash", &champMainScript::newChampSplash)
        .field("dialogCaption", &champMainScript::dialogCaption)
        .field("dialogText", &champMainScript::dialogText);
  }
};

}  // namespace dw
