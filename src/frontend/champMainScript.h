#pragma once
// The championship menu: start a new championship (after a yes/no dialog that warns the
// progress is reset), continue in the garage, or go back to the main menu. Touch-driven image
// buttons; the dialog's pictures get an empty rectangle while it is closed, so nothing can hit
// them then.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class ScreenTexture;

class champMainScript : public Behaviour {
 public:
  Ref<ScreenTexture> newChampionship, continueChamp, buttonPrev, mainTexture, buttonNo, buttonYes, newChampSplash;
  bool isDialogBox = false;

  void Start() override;
  void Update() override;

  static void Reflect(auto& t) {
    t.field("newChampionship", &champMainScript::newChampionship)
        .field("continueChamp", &champMainScript::continueChamp)
        .field("buttonPrev", &champMainScript::buttonPrev)
        .field("mainTexture", &champMainScript::mainTexture)
        .field("buttonNo", &champMainScript::buttonNo)
        .field("buttonYes", &champMainScript::buttonYes)
        .field("newChampSplash", &champMainScript::newChampSplash);
  }
};

}  // namespace dw
