// The sandbox on a real X server: the GUI button and the screen texture are where their
// rectangles say. Skipped without a display (scripts/test runs these under Xvfb).
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct Png {
  int w = 0, h = 0;
  std::unique_ptr<unsigned char, decltype(&stbi_image_free)> px{nullptr, &stbi_image_free};
  // RGB at a pixel, y down from the top row.
  std::array<int, 3> At(int x, int y) const {
    const unsigned char* p = px.get() + (static_cast<size_t>(y) * w + x) * 4;
    return {p[0], p[1], p[2]};
  }
};

bool Near(std::array<int, 3> a, std::array<int, 3> b, int tol = 12) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tol) return false;
  return true;
}

TEST(SandboxScreen, GuiButtonAndScreenTextureLandWhereTheirRectanglesSay) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: screen tests run under Xvfb";
  // A folder of this process's own: the same test from another build tree or another run may be
  // writing its picture at the same moment, and the player's own store is no test's to use.
  const auto dir = std::filesystem::temp_directory_path() / ("dw_gui_sandbox_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string shot = (dir / "shot.png").string();
  const std::string cmd = std::string(DW_TEST_BINARY_DIR) + "/dentworks --screenshot " + shot + " --prefs " +
                          (dir / "prefs.db").string() + " --frames 5 --scene sandbox --size 1280x720 > /dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  Png png;
  int n = 0;
  stbi_set_flip_vertically_on_load(0);  // a process-wide switch image loaders may have left on
  png.px.reset(stbi_load(shot.c_str(), &png.w, &png.h, &n, 4));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(rc, 0) << cmd;
  ASSERT_TRUE(png.px) << shot;
  const int W = png.w, H = png.h;

  // The GUI button: rect (190, 250, 100, 40) in the 480 × 320 canvas, filled magenta. The
  // canvas keeps its 3:2 shape: scaled by the height here, centred between bars at the sides.
  const std::array<int, 3> magenta{217, 26, 191};
  const float s = std::min(W / 480.0f, H / 320.0f), x0 = (W - 480 * s) / 2, y0 = (H - 320 * s) / 2;
  const int left = static_cast<int>(x0 + 190 * s), top = static_cast<int>(y0 + 250 * s);
  const int right = static_cast<int>(x0 + 290 * s), bottom = static_cast<int>(y0 + 290 * s);
  EXPECT_TRUE(Near(png.At(left + 2, top + 2), magenta));
  EXPECT_TRUE(Near(png.At(right - 3, bottom - 3), magenta));
  EXPECT_FALSE(Near(png.At(left - 3, top + 10), magenta));
  EXPECT_FALSE(Near(png.At(left + 10, bottom + 2), magenta));

  // The screen texture: inset (-460, -300, 160, 80) from the centre, y up; its face is orange
  // inside a darker 4-pixel rim (the image is 128 × 64, drawn at 160 × 80).
  const std::array<int, 3> orange{240, 130, 20};
  const int tl = W / 2 - 460, tb = H - (H / 2 - 300);  // left column, the row under the bottom edge
  const int tt = tb - 80;
  EXPECT_TRUE(Near(png.At(tl + 80, tt + 40), orange));
  EXPECT_TRUE(Near(png.At(tl + 10, tt + 10), orange));
  EXPECT_FALSE(Near(png.At(tl - 3, tt + 40), orange));
  EXPECT_FALSE(Near(png.At(tl + 80, tt - 3), orange));
}

}  // namespace
