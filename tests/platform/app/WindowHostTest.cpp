// The windowed host run in this process on a real X server (skipped without one; scripts/test
// runs these under Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/app/App.h"

namespace dw {
namespace {

void Record(void* seen, const char*, const char*, const char* value) {
  static_cast<std::vector<std::string>*>(seen)->push_back(value ? value : "");
}

// One frame of the sandbox in a small window, its picture and store in dir.
AppOptions OneSmallShot(const std::filesystem::path& dir) {
  AppOptions o;
  o.scene = "sandbox";
  o.frames = 1;
  o.width = 320;
  o.height = 200;
  o.screenshot = (dir / "shot.png").string();
  o.prefsPath = (dir / "prefs.db").string();
  return o;
}

// The game is laid out for landscape: a phone or tablet keeps it landscape either way up. The
// host says so to SDL before SDL starts (a desktop ignores it), which is what a phone build's
// window takes its orientations from.
TEST(WindowHost, AsksForLandscapeEitherWayUpBeforeSdlStarts) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: window tests run under Xvfb";
  const auto dir = std::filesystem::temp_directory_path() / ("dw_window_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> seen;
  bool initialisedWhenSet = true;
  struct Probe {
    std::vector<std::string>* seen;
    bool* initialised;
  } probe{&seen, &initialisedWhenSet};
  SDL_HintCallback cb = [](void* p, const char* name, const char* old, const char* value) {
    auto* pr = static_cast<Probe*>(p);
    if (value && std::string(value) == "LandscapeLeft LandscapeRight") *pr->initialised = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    Record(pr->seen, name, old, value);
  };
  SDL_AddHintCallback(SDL_HINT_ORIENTATIONS, cb, &probe);
  EXPECT_EQ(RunWindowed(OneSmallShot(dir)), 0);
  SDL_DelHintCallback(SDL_HINT_ORIENTATIONS, cb, &probe);  // SDL_Quit may have dropped it already
  std::filesystem::remove_all(dir);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "LandscapeLeft LandscapeRight"), seen.end());
  EXPECT_FALSE(initialisedWhenSet) << "SDL reads the orientations when its video starts";
}

// The screenshot is turned right way up by the host itself: image writers later in the same
// process (a test's fixture images, say) still write their rows in the order they give them.
TEST(WindowHost, AScreenshotLeavesLaterImageWritesTheRightWayUp) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: window tests run under Xvfb";
  const auto dir = std::filesystem::temp_directory_path() / ("dw_window_rows_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_EQ(RunWindowed(OneSmallShot(dir)), 0);
  // One column, a red row over a blue one.
  const unsigned char rows[] = {255, 0, 0, 255, 0, 0, 255, 255};
  const std::string file = (dir / "rows.png").string();
  ASSERT_NE(stbi_write_png(file.c_str(), 1, 2, 4, rows, 4), 0);
  int w = 0, h = 0, n = 0;
  stbi_set_flip_vertically_on_load(0);
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  std::filesystem::remove_all(dir);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(std::vector<int>(px, px + 8), (std::vector<int>{255, 0, 0, 255, 0, 0, 255, 255})) << "the red row first";
  stbi_image_free(px);
}

}  // namespace
}  // namespace dw
