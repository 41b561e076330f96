#pragma once
// The GUI's fixed canvas: after AutoResize(gui, 480, 320) every GUI rectangle is given in a
// 480 × 320 space (y down) that fills the screen, whatever the window's size or shape.
#include "platform/gui/Gui.h"

namespace dw {

// A pure scale of (screen width / width, screen height / height): no translation, no rotation.
GuiMatrix AutoResizeMatrix(int screenWidth, int screenHeight, int width, int height);
// Sets the GUI matrix for the current screen.
void AutoResize(Gui& gui, int width, int height);

}  // namespace dw
