#include "platform/gui/AutoResize.h"

namespace dw {

GuiMatrix AutoResizeMatrix(int screenWidth, int screenHeight, int width, int height) {
  if (width <= 0 || height <= 0) return GuiMatrix::Identity();
  return GuiMatrix::Scale(static_cast<float>(screenWidth) / width, static_cast<float>(screenHeight) / height);
}

void AutoResize(Gui& gui, int width, int height) {
  gui.matrix = AutoResizeMatrix(gui.screenWidth(), gui.screenHeight(), width, height);
}

}  // namespace dw
