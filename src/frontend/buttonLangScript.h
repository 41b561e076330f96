#pragma once
// A caption that follows the stored language: whenever its object is switched on, the UI text
// of its child "Text" shows the caption in the current language. Panels re-show themselves to
// refresh every caption at once.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/data/Reflection.h"

namespace dw {

class buttonLangScript : public Behaviour {
 public:
  LangText buttonText;
  int language = 0;
  // A language button names its language here: while that language is the chosen one its
  // button wears `chosenColor`. -1: a caption only.
  int marksLanguage = -1;
  Color chosenColor{0.2f, 0.62f, 0.3f, 1};

  void OnEnable() override;

  static void Reflect(auto& t) {
    t.field("buttonText", &buttonLangScript::buttonText)
        .field("marksLanguage", &buttonLangScript::marksLanguage)
        .field("chosenColor", &buttonLangScript::chosenColor);
  }

 private:
  bool haveBase_ = false;
  Color baseColor_;  // the button's own colour, worn while another language is chosen
};

}  // namespace dw
