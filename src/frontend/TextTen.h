#pragma once
// Keeps a UI text showing what another one shows (by default: this object's text copies its
// parent's), so a caption and its shadow or outline never disagree.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class UIText;

class TextTen : public Behaviour {
 public:
  Ref<UIText> txt;        // written; unset: the UI text on this object
  Ref<UIText> txtToCopy;  // read; unset: the UI text on the parent object

  void Start() override;
  void Update() override;

  static void Reflect(auto& t) { t.field("txt", &TextTen::txt).field("txtToCopy", &TextTen::txtToCopy); }
};

}  // namespace dw
