/*
 * Each enable reads the stored language, sets the caption and, on language buttons, picks the
 * colour.
 */
#include "frontend/buttonLangScript.h"

#include "platform/core/World.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/UIPanel.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(buttonLangScript)

void buttonLangScript::OnEnable() {
  language = GetOrCreateInt(world().service<Prefs>(), keys::kLanguage, 0);
  if (Transform* child = transform().Find("Text"))
    if (auto* text = child->gameObject().GetComponent<UIText>()) text->text = buttonText.Get(language);
  if (marksLanguage < 0) return;
  if (auto* button = GetComponent<UIButton>()) {
    // Saved on the first enable only: later the button may already wear chosenColor, which would
    // be mistaken for its own.
    if (!haveBase_) {
      baseColor_ = button->color;
      haveBase_ = true;
    }
    button->color = marksLanguage == language ? chosenColor : baseColor_;
  }
}

}  // namespace dw
