#pragma once
// The host of the game executable: command-line flags (developer flags only; the game itself
// is configured by scene data and the preference store), the world's services, and the loop,
// windowed or headless.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace dw {

class World;

struct AppOptions {
  bool headless = false;
  std::string scene;            // first scene; empty = build index 0
  double seconds = -1;          // stop after this much game time (s); < 0 = no limit
  long frames = -1;             // stop after this many frames; < 0 = no limit
  std::optional<uint64_t> seed;
  std::string prefsPath;        // empty: the player's store (windowed) or a fresh one in memory (headless)
  bool realtime = false;        // headless: pace frames to the wall clock
  std::string inputScript;      // JSON file of scripted input
  std::string screenshot;       // windowed: write a PNG after `frames` frames, then quit
  std::string dataDir;          // empty: DENTWORKS_DATA or the source tree's data/
  std::string platform;         // "desktop", "android" or "iphone"
  int width = 960, height = 640;
  std::string serverHost;       // room service to use instead of the settings' one
  uint16_t serverPort = 0;
  float logViewsEvery = 0;      // s; > 0: the room client logs its networked views this often
  std::set<std::string> logTopics;  // game topics whose events are logged (Application::Logs)
  bool help = false;
};

// Returns an empty string on success, else the message for the bad flag.
std::string ParseArgs(int argc, char** argv, AppOptions& out);
std::string UsageText();

// Gives a world its store, seed, data folder, platform and scripted input, and loads the
// first scene. Returns an error message, empty on success.
std::string SetupWorld(World& world, const AppOptions& options);

// Runs the loop until the frame/second limit or a quit request. Prints each scene change.
int RunHeadless(const AppOptions& options);
// The windowed host (SDL + OpenGL).
int RunWindowed(const AppOptions& options);

int RunApp(int argc, char** argv);

}  // namespace dw
