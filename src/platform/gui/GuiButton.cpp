/*
 * Draws one button per GUI pass; Gui::Of has to come first, because it resets the matrix that
 * AutoResize then sets.
 */
#include "platform/gui/GuiButton.h"

#include "platform/gui/AutoResize.h"
#include "platform/gui/Gui.h"

namespace dw {

void GuiButton::OnGUI() {
  Gui& gui = Gui::Of(*this);
  if (autoResize) AutoResize(gui, 480, 320);
  const GuiStyle& s = style.normal.set ? style : gui.skin.button;
  if (gui.Button(rect, text.Get(language), s)) {
    ++presses;
    onPress.Invoke();
  }
}

DW_COMPONENT(GuiButton)

}  // namespace dw
