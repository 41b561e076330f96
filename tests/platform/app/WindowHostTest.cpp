// The windowed host run in this process on a real X server (skipped without one; scripts/test
// runs these under Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>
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
  AppOptions o;
  o.scene = "sandbox";
  o.frames = 1;
  o.width = 320;
  o.height = 200;
  o.screenshot = (dir / "shot.png").string();
  o.prefsPath = (dir / "prefs.db").string();
  EXPECT_EQ(RunWindowed(o), 0);
  SDL_DelHintCallback(SDL_HINT_ORIENTATIONS, cb, &probe);  // SDL_Quit may have dropped it already
  std::filesystem::remove_all(dir);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "LandscapeLeft LandscapeRight"), seen.end());
  EXPECT_FALSE(initialisedWhenSet) << "SDL reads the orientations when its video starts";
}

}  // namespace
}  // namespace dw
