#pragma once
// The GUI backend of windowed runs: Dear ImGui's draw lists, fonts and OpenGL 3 renderer,
// fed with the window's SDL events (for typed text; presses come from Input).
#include <memory>

#include "platform/gui/GuiBackend.h"

namespace dw {

class Window;

// Null when ImGui cannot start on this window.
std::unique_ptr<GuiBackend> MakeImGuiBackend(Window& window);

}  // namespace dw
