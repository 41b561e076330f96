#pragma once
// A caption that follows the stored language: whenever its object is switched on, the UI text
// of its child "Text" shows the caption in the current language. Panels re-show themselves to
// refresh every caption at once.
#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"

namespace dw {

class buttonLangScript : public Behaviour {
 public:
  LangText buttonText;
  int language = 0;

  void OnEnable() override;

  static void Reflect(auto& t) { t.field("buttonText", &buttonLangScript::buttonText); }
};

}  // namespace dw
