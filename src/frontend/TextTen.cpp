/*
 * Start fills the unset references once; Update then copies the source text every frame, doing
 * nothing while either is missing.
 */
#include "frontend/TextTen.h"

#include "platform/data/Reflection.h"
#include "platform/ui/UIPanel.h"

namespace dw {

DW_COMPONENT(TextTen)

void TextTen::Start() {
  if (!txt) txt = GetComponent<UIText>();
  if (!txtToCopy)
    if (Transform* p = transform().parent()) txtToCopy = p->gameObject().GetComponent<UIText>();
}

void TextTen::Update() {
  if (txtToCopy && txt) txt->text = txtToCopy->text;
}

}  // namespace dw
