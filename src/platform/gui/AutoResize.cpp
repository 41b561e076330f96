#include "platform/gui/AutoResize.h"

#include <algorithm>

namespace dw {

GuiMatrix AutoResizeMatrix(int screenWidth, int screenHeight, int width, int height) {
  if (width <= 0 || height <= 0) return GuiMatrix::Identity();
  // One scale for both axes, the canvas centred: a window of another shape gets bars at two
  // sides instead of stretched controls (a tall window would squash a 3:2 layout into a strip).
  const float sx = static_cast<float>(screenWidth) / width, sy = static_cast<float>(screenHeight) / height;
  const float s = std::min(sx, sy);
  return GuiMatrix::Translate({(screenWidth - width * s) / 2, (screenHeight - height * s) / 2}) * GuiMatrix::Scale(s, s);
}

void AutoResize(Gui& gui, int width, int height) {
  gui.matrix = AutoResizeMatrix(gui.screenWidth(), gui.screenHeight(), width, height);
}

}  // namespace dw
