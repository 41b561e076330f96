#pragma once
// The GUI's fixed canvas: after AutoResize(gui, 480, 320) every GUI rectangle is given in a
// 480 × 320 space (y down), scaled as large as the screen allows and kept in its shape.
#include "platform/gui/Gui.h"

namespace dw {

// A uniform scale, the smaller of (screen width / width, screen height / height), with the
// canvas centred: letterboxed in a window of another shape, never stretched; no rotation.
GuiMatrix AutoResizeMatrix(int screenWidth, int screenHeight, int width, int height);
// Sets the GUI matrix for the current screen.
void AutoResize(Gui& gui, int width, int height);

}  // namespace dw
