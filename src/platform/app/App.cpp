/*
 * Turns the command line into options, builds a world from them and, for headless runs, steps it
 * until a limit or a quit request. RunApp parses first, answers a bad option or --help itself, and
 * otherwise hands the options to the headless or the windowed run. Parsing and setup report
 * failure as a message, where an empty string means success. SetupWorld sets the data root, seed,
 * platform and preferences before it loads the first scene, so the load already runs under them.
 */
#include "platform/app/App.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>
#include <type_traits>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/input/Input.h"
#include "platform/net/RoomClient.h"
#include "platform/prefs/Prefs.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

std::string UsageText() {
  return "usage: dentworks [options]\n"
         "  --headless            run without a window, renderer or audio device\n"
         "  --scene NAME          first scene (default: the first of data/build.json)\n"
         "  --seconds S           stop after S seconds of game time\n"
         "  --frames N            stop after N frames\n"
         "  --seed N              seed the random generator (runs repeat themselves)\n"
         "  --prefs PATH          preference store file (headless default: a fresh one in memory)\n"
         "  --realtime            headless: run at wall-clock speed instead of as fast as possible\n"
         "  --input FILE          scripted input (JSON)\n"
         "  --screenshot FILE     render, write a PNG after --frames frames (default 30), quit\n"
         "  --size WxH            window size in pixels (default 960x640)\n"
         "  --platform NAME       desktop, android or iphone (touch-only behaviour)\n"
         "  --data DIR            data folder\n"
         "  --server HOST:PORT    room service to connect to (default: the settings'; none there: one in this process)\n"
         "  --log-views S         log every networked car's position every S seconds (wall-clock stamped)\n"
         "  --log TOPIC           log a game topic's events (the game names its topics, e.g. traffic)\n"
         "  --help                this text\n";
}

namespace {

// Whole-string numbers only: "-1" is no seed, "100x100junk" no size, "1e999" no time. Stream
// extraction and sscanf accept a prefix or wrap a sign around, so they are not used here.
template <class T>
bool ParseWhole(const char* v, T& out) {
  // Null is what ParseArgs passes when an option is the last argument and has no value.
  if (!v || !*v) return false;
  const char* end = v + std::strlen(v);
  T value{};
  const auto [ptr, ec] = std::from_chars(v, end, value);
  // "100x" parses as 100 but stops before the end, so it is refused; a number too large for T sets
  // ec.
  if (ec != std::errc() || ptr != end) return false;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars also reads the words "inf" and "nan", which would slip past range checks or never
    // be reached as a limit.
    if (!std::isfinite(value)) return false;
  }
  out = value;
  return true;
}

// Splits at the first x: "1280x720" gives 1280 and 720, while "1x2x3" leaves "2x3" for the height
// and fails. The range is left to the caller, and w may already be written when h fails.
bool ParseSize(const char* v, int& w, int& h) {
  if (!v) return false;
  const std::string_view s(v);
  const size_t x = s.find('x');
  if (x == std::string_view::npos) return false;
  const std::string ws(s.substr(0, x)), hs(s.substr(x + 1));
  return ParseWhole(ws.c_str(), w) && ParseWhole(hs.c_str(), h);
}

}  // namespace

std::string ParseArgs(int argc, char** argv, AppOptions& o) {
  // Takes the next argument as the value, whatever it looks like, and moves i past it; this is how
  // "-1" reaches the number checks instead of being read as an option.
  auto need = [&](int& i) -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--help" || a == "-h") {
      // Only noted here: parsing goes on, so a bad option beside --help is still reported.
      o.help = true;
    } else if (a == "--scene") {
      const char* v = need(i);
      if (!v) return "--scene needs a scene name";
      o.scene = v;
    } else if (a == "--seconds") {
      // Negative values are refused because RunHeadless reads a negative limit as no limit; 0 is
      // valid and runs no frames.
      if (!ParseWhole(need(i), o.seconds) || o.seconds < 0) return "--seconds needs a number of seconds >= 0";
    } else if (a == "--frames") {
      if (!ParseWhole(need(i), o.frames) || o.frames < 0) return "--frames needs a whole number >= 0";
    } else if (a == "--seed") {
      // Parsed into a plain number first, so that o.seed is set only by a valid value; 0 then
      // counts as a given seed.
      uint64_t s = 0;
      if (!ParseWhole(need(i), s)) return "--seed needs a whole number from 0 to 18446744073709551615";
      o.seed = s;
    } else if (a == "--prefs") {
      const char* v = need(i);
      if (!v) return "--prefs needs a file path";
      o.prefsPath = v;
    } else if (a == "--input") {
      const char* v = need(i);
      if (!v) return "--input needs a file path";
      o.inputScript = v;
    } else if (a == "--screenshot") {
      const char* v = need(i);
      if (!v) return "--screenshot needs a file path";
      o.screenshot = v;
    } else if (a == "--data") {
      const char* v = need(i);
      if (!v) return "--data needs a folder";
      o.dataDir = v;
    } else if (a == "--platform") {
      const char* v = need(i);
      std::string p = v ? v : "";
      if (p != "desktop" && p != "android" && p != "iphone") return "--platform needs desktop, android or iphone";
      o.platform = p;
    } else if (a == "--server") {
      const char* raw = need(i);
      const std::string v = raw ? raw : "";
      // The last colon divides host from port, so a host may contain colons itself: "::1:7777"
      // gives "::1" and 7777.
      const size_t colon = v.rfind(':');
      // Kept as an int until the range is checked; cast straight to 16 bits, 70000 would become
      // 4464.
      int port = 0;
      if (colon == std::string::npos || colon == 0 || !ParseWhole(v.substr(colon + 1).c_str(), port) || port < 1 || port > 65535)
        return "--server needs HOST:PORT, e.g. 127.0.0.1:7777";
      o.serverHost = v.substr(0, colon);
      o.serverPort = static_cast<uint16_t>(port);
    } else if (a == "--log-views") {
      if (!ParseWhole(need(i), o.logViewsEvery) || o.logViewsEvery <= 0 || o.logViewsEvery > 60)
        return "--log-views needs a number of seconds above 0 and at most 60";
    } else if (a == "--log") {
      const char* v = need(i);
      if (!v || !*v) return "--log needs a topic name";
      // Topics add up when the option is repeated, whereas a repeated --scene or --size replaces
      // the earlier one.
      o.logTopics.insert(v);
    } else if (a == "--size") {
      int w = 0, h = 0;
      if (!ParseSize(need(i), w, h) || w < 64 || h < 64 || w > 8192 || h > 8192)
        return "--size needs WIDTHxHEIGHT from 64 to 8192 each, e.g. 1280x720";
      o.width = w;
      o.height = h;
    } else {
      return "unknown option \"" + ClipForMessage(a) + "\" (see --help)";
    }
  }
  // A flag that the chosen mode would ignore is refused: a run that silently skipped the
  // screenshot it was asked for looks like it worked.
  if (o.headless && !o.screenshot.empty()) return "--screenshot needs a window; it cannot be used with --headless";
  if (!o.headless && o.realtime) return "--realtime is for --headless runs (a window always runs in real time)";
  return {};
}

std::string SetupWorld(World& world, const AppOptions& o) {
  if (!o.dataDir.empty()) {
    // With an error code the check does not throw; a path that cannot be examined counts as no
    // folder.
    std::error_code ec;
    if (!std::filesystem::is_directory(o.dataDir, ec)) return "--data " + o.dataDir + ": no such folder";
    world.service<DataFiles>().SetRoot(o.dataDir);
  }
  // Seeded before the scene loads, so random draws made during loading repeat as well.
  if (o.seed) world.random().Seed(*o.seed);
  auto& app = world.service<Application>();
  app.screenWidth = o.width;
  app.screenHeight = o.height;
  if (o.logViewsEvery > 0) world.service<RoomClient>().logViewsEvery = o.logViewsEvery;
  app.logTopics.insert(o.logTopics.begin(), o.logTopics.end());
  if (!o.serverHost.empty()) {
    auto& net = world.service<RoomClient>();
    net.settings.address = o.serverHost;
    net.settings.port = o.serverPort;
  }
  if (o.platform == "android") app.platform = RuntimePlatform::Android;
  if (o.platform == "iphone") app.platform = RuntimePlatform::IPhone;
  // A given path wins in either mode. Without one, a window uses the player's usual store, while a
  // headless run gets a fresh one in memory and so neither reads nor changes that store.
  if (!o.prefsPath.empty())
    world.emplaceService<Prefs>(std::filesystem::path(o.prefsPath));
  else if (!o.headless)
    world.emplaceService<Prefs>(Prefs::DefaultPath());
  else
    world.service<Prefs>();
  auto& input = world.service<Input>();
  if (!o.inputScript.empty()) {
    try {
      input.LoadScript(DataFiles::ParseJson(DataFiles::ReadText(o.inputScript, o.inputScript), o.inputScript),
                       o.inputScript);
    } catch (const DataError& e) {
      return e.what();
    }
  }
  auto& scenes = world.service<SceneManager>();
  try {
    world.service<DataFiles>().CheckShared();
    std::string first = o.scene;
    // The build list is consulted only when no scene was named, so an empty list is no error with
    // --scene.
    if (first.empty()) {
      const auto& build = scenes.buildList();
      if (build.empty()) {
        const auto& files = world.service<DataFiles>();
        return files.DisplayName(files.root() / "build.json") + " lists no scenes";
      }
      first = build[0];
    }
    scenes.LoadSceneNow(first);
  } catch (const DataError& e) {
    return e.what();
  }
  return {};
}

int RunHeadless(const AppOptions& o) {
  World world;
  if (std::string err = SetupWorld(world, o); !err.empty()) {
    Log::Error(err);
    return 2;
  }
  auto& scenes = world.service<SceneManager>();
  // Every frame advances by the same step, whatever the machine's speed, which a repeatable seeded
  // run depends on.
  const float dt = world.time().fixedDeltaTime;
  auto report = [&] {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%8.2f  ", world.time().time);
    Log::Info(std::string(buf) + "scene \"" + scenes.activeSceneName() + "\"");
  };
  report();
  // Counting loads rather than comparing names also reports a scene that is loaded again; the
  // first one has just been reported.
  int seenLoads = scenes.loadCount();
  auto start = std::chrono::steady_clock::now();
  for (long frame = 0;; ++frame) {
    if (o.frames >= 0 && frame >= o.frames) break;
    // Half a step of tolerance keeps rounding from adding or dropping a frame: with a 0.02 s step
    // and --seconds 1, 0.98 + 0.01 runs on and 1.00 + 0.01 stops. Unscaled time lets the run end
    // even while the game is paused.
    if (o.seconds >= 0 && world.time().unscaledTime + dt * 0.5 > o.seconds) break;
    if (world.quitRequested()) break;
    world.Frame(dt);
    if (scenes.loadCount() != seenLoads) {
      seenLoads = scenes.loadCount();
      report();
    }
    // The wake-up time is counted from the start, not from the last frame, so delays do not add up
    // and a slow frame is caught up by shorter sleeps.
    if (o.realtime)
      std::this_thread::sleep_until(start + std::chrono::duration<double>(world.time().unscaledTime));
  }
  char buf[96];
  std::snprintf(buf, sizeof buf, "%8.2f  done after %ld frames", world.time().time, world.time().frameCount);
  Log::Info(buf);
  return 0;
}

int RunApp(int argc, char** argv) {
  AppOptions o;
  if (std::string err = ParseArgs(argc, argv, o); !err.empty()) {
    // Errors go to stderr with exit code 2, the same code as a failed setup; the help text goes to
    // stdout with 0.
    std::fprintf(stderr, "dentworks: %s\nusage: dentworks [options]; dentworks --help lists them\n", err.c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (o.headless) return RunHeadless(o);
  return RunWindowed(o);
}

}  // namespace dw
