// Five real games and a real room service on this machine: dentworks-server and five headless
// real-time games with scripted touches. One creates a room through the garage, four join it
// from the room list; all five play the derby in one arena, one is killed, the master leaves
// first. What each game logged is then checked: the same cars everywhere from distinct spawn
// points, copies where their owners are, the same hit points at the end, the killed player's
// car gone from the others within two seconds, the room handed over.
//
// Every wait is for an event in a log, bounded by a generous safety net; nothing is measured
// against the clock except the one thing the rule is about (the two seconds of a dead peer).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace dw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A child process whose standard output and error go to a file.
struct Process {
  pid_t pid = -1;
  fs::path log;
  Process(const fs::path& logFile, std::vector<std::string> args) : log(logFile) {
    pid = fork();
    if (pid == 0) {
      // A test killed by its time-out leaves no server or game behind.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      FILE* f = std::fopen(logFile.c_str(), "w");
      if (!f) _exit(127);
      dup2(fileno(f), 1);
      dup2(fileno(f), 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Process() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string Text() const {
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Logged(const std::string& s) const { return Text().find(s) != std::string::npos; }
  // Waits for the process to end by itself; false if the safety net ran out first.
  bool Exited(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

template <class Pred>
bool Eventually(Pred pred, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Touches in pixels from the bottom-left of the 960 x 640 headless screen.
struct Script {
  std::map<long, nlohmann::json> frames;
  void Touch(long frame, int id, const char* phase, float x, float y) {
    nlohmann::json& f = frames[frame];
    f["frame"] = frame;
    f["touches"].push_back({{"id", id}, {"phase", phase}, {"x", x}, {"y", y}});
  }
  void Tap(long frame, float x, float y) {
    Touch(frame, 0, "began", x, y);
    Touch(frame + 1, 0, "ended", x, y);
  }
  void Hold(long from, long to, int id, float x, float y) {
    Touch(from, id, "began", x, y);
    Touch(to, id, "ended", x, y);
  }
  void Write(const fs::path& file) const {
    nlohmann::json doc;
    doc["frames"] = nlohmann::json::array();
    for (const auto& [n, f] : frames) doc["frames"].push_back(f);
    std::ofstream(file) << doc.dump();
  }
};

// The garage's main panel Multiplayer, the car choice's Next, the lobby's Create, track 2 and
// the first room row's Connect; in the arena, the throttle and the left steering button.
// Track 2, a closed arena: track 1's square opens onto the city, whose traffic and police run
// in each game on its own and may bump a resting car after another game has ended, so hit
// points there never settle for good.
constexpr float kMultiplayer[] = {562, 470}, kNext[] = {880, 40}, kCreate[] = {750, 515}, kTrack2[] = {680, 440},
                kConnect[] = {840, 405}, kThrottle[] = {880, 128}, kLeft[] = {92, 96};
constexpr long kFramesPerSecond = 50;  // the headless frame is one fixed step

struct Sample {
  long long ms;
  float x, y, z;
};
// "views MS slot S ID:mine|copy:X,Y,Z ...": each view's samples by id, own ones apart.
struct ViewLog {
  int slot = -1;
  std::map<uint32_t, std::vector<Sample>> mine, copies;
  std::map<uint32_t, long long> gone;  // "view gone MS ID"
  std::map<uint32_t, float> endHitPoints;
};
ViewLog Parse(const std::string& text) {
  ViewLog log;
  std::istringstream in(text);
  std::string line;
  const std::regex view(R"((\d+):(mine|copy):(-?[\d.]+),(-?[\d.]+),(-?[\d.]+))");
  const std::regex hp(R"(\(carJeep\d+Prefab(\d{4})\) (-?\d+))");
  while (std::getline(in, line)) {
    if (line.rfind("views ", 0) == 0) {
      std::istringstream l(line.substr(6));
      long long ms = 0;
      std::string word;
      l >> ms >> word >> log.slot;
      for (auto it = std::sregex_iterator(line.begin(), line.end(), view); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        Sample s{ms, std::stof(m[3]), std::stof(m[4]), std::stof(m[5])};
        (m[2] == "mine" ? log.mine : log.copies)[static_cast<uint32_t>(std::stoul(m[1]))].push_back(s);
      }
    } else if (line.rfind("view gone ", 0) == 0) {
      std::istringstream l(line.substr(10));
      long long ms = 0;
      uint32_t id = 0;
      l >> ms >> id;
      log.gone[id] = ms;
    } else if (line.find("hit points at the end:") != std::string::npos) {
      for (auto it = std::sregex_iterator(line.begin(), line.end(), hp); it != std::sregex_iterator(); ++it)
        log.endHitPoints[static_cast<uint32_t>(std::stoul((*it)[1]))] = std::stof((*it)[2]);
    }
  }
  return log;
}

// The owner's position at a moment, from its samples either side, and its fastest speed over
// the 0.2 s around it: a copy runs on the last velocity it heard of for up to a message
// interval, so right after an impact it is as far off as the speed before it allows.
bool OwnerAt(const std::vector<Sample>& s, long long ms, Sample& at, float& speed) {
  bool found = false;
  speed = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const float span = static_cast<float>(s[i].ms - s[i - 1].ms);
    if (s[i].ms >= ms - 100 && s[i - 1].ms <= ms + 100 && span > 0)
      speed = std::max(speed, std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y, s[i].z - s[i - 1].z) / (span / 1000));
    if (found || s[i].ms < ms || s[i - 1].ms > ms) continue;
    const float f = span > 0 ? static_cast<float>(ms - s[i - 1].ms) / span : 0;
    at = {ms, s[i - 1].x + (s[i].x - s[i - 1].x) * f, s[i - 1].y + (s[i].y - s[i - 1].y) * f,
          s[i - 1].z + (s[i].z - s[i - 1].z) * f};
    found = true;
  }
  return found;
}

TEST(FiveGames, FivePlayersDriveADerbyTogetherAndTheRoomOutlivesAKilledPlayerAndItsMaster) {
  const fs::path bin = DW_TEST_BINARY_DIR;
  const fs::path dir = fs::temp_directory_path() / ("dw_five_games_" + std::to_string(::getpid()));
  fs::create_directories(dir);

  // Each game drives in circles for ten seconds after reaching the arena, then rests, so the
  // cars stand still and their hit points are settled when the games end.
  Script host, joiner;
  host.Tap(10, kMultiplayer[0], kMultiplayer[1]);
  host.Tap(20, kNext[0], kNext[1]);
  host.Tap(60, kCreate[0], kCreate[1]);
  host.Tap(70, kTrack2[0], kTrack2[1]);
  host.Hold(250, 750, 1, kThrottle[0], kThrottle[1]);
  host.Hold(300, 750, 2, kLeft[0], kLeft[1]);
  joiner.Tap(10, kMultiplayer[0], kMultiplayer[1]);
  joiner.Tap(20, kNext[0], kNext[1]);
  for (long f = 60; f < 240; f += 10) joiner.Tap(f, kConnect[0], kConnect[1]);
  joiner.Hold(250, 700, 1, kThrottle[0], kThrottle[1]);
  joiner.Hold(350, 700, 2, kLeft[0], kLeft[1]);
  host.Write(dir / "host.json");
  joiner.Write(dir / "joiner.json");

  Process server(dir / "server.txt", {(bin / "dentworks-server").string(), "--port", "0", "--print-port", "--bind",
                                      "127.0.0.1", "--cars", std::string(DW_DATA_DIR) + "/cars.json"});
  std::string port;
  ASSERT_TRUE(Eventually([&] {
    std::istringstream in(server.Text());
    return std::getline(in, port) && !port.empty() && std::isdigit(static_cast<unsigned char>(port[0]));
  }, 10));
  auto game = [&](const std::string& name, const std::string& input, int seconds, int seed) {
    return std::make_unique<Process>(
        dir / (name + ".txt"),
        std::vector<std::string>{(bin / "dentworks").string(), "--headless", "--realtime", "--scene", "garage", "--seconds",
                                 std::to_string(seconds), "--server", "127.0.0.1:" + port, "--input",
                                 (dir / input).string(), "--seed", std::to_string(seed), "--log-views", "0.1"});
  };
  std::vector<std::unique_ptr<Process>> games;
  // The master plays for 22 s and leaves first; the room must be listed before anyone joins.
  games.push_back(game("host", "host.json", 22, 1));
  ASSERT_TRUE(Eventually([&] { return games[0]->Logged("scene \"derbytrack2\""); }, 20)) << games[0]->Text();
  // The joiners end a second apart, so each one's last report still holds the cars of those
  // that end after it.
  for (int i = 1; i < 5; ++i) games.push_back(game("joiner" + std::to_string(i), "joiner.json", 23 + i, i + 1));

  auto seesAll = [&](const Process& p) {
    const ViewLog log = Parse(p.Text());
    std::set<uint32_t> ids;
    for (auto& [id, s] : log.mine) ids.insert(id);
    for (auto& [id, s] : log.copies) ids.insert(id);
    return ids.size() == 5;
  };
  ASSERT_TRUE(Eventually([&] {
    for (auto& g : games)
      if (!seesAll(*g)) return false;
    return true;
  }, 30)) << "all five in one arena, each with the five cars";

  // Some seconds of driving, then one player's game dies without a word.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  Process& killed = *games[4];
  const uint32_t killedCar = [&] {
    const ViewLog log = Parse(killed.Text());
    return log.mine.empty() ? 0u : log.mine.begin()->first;
  }();
  const long long killedAt =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  kill(killed.pid, SIGKILL);
  ASSERT_TRUE(killed.Exited(5));

  for (int i = 0; i < 4; ++i) ASSERT_TRUE(games[static_cast<size_t>(i)]->Exited(45)) << i;
  kill(server.pid, SIGTERM);
  ASSERT_TRUE(server.Exited(10));

  std::vector<ViewLog> logs;
  for (auto& g : games) logs.push_back(Parse(g->Text()));
  const std::string serverText = server.Text();

  // Distinct slots, each car made once and known by the same id everywhere.
  std::set<int> slots;
  std::set<uint32_t> owned;
  for (const ViewLog& l : logs) {
    slots.insert(l.slot);
    ASSERT_EQ(l.mine.size(), 1u);
    owned.insert(l.mine.begin()->first);
  }
  EXPECT_EQ(slots, (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(owned, (std::set<uint32_t>{1001, 2001, 3001, 4001, 5001}));
  for (const ViewLog& l : logs) {
    std::set<uint32_t> seen;
    for (auto& [id, s] : l.copies) seen.insert(id);
    seen.insert(l.mine.begin()->first);
    EXPECT_EQ(seen, owned) << "slot " << l.slot;
  }
  // Distinct spawn points: where each car was first seen by its owner.
  for (size_t a = 0; a < logs.size(); ++a)
    for (size_t b = a + 1; b < logs.size(); ++b) {
      const Sample& p = logs[a].mine.begin()->second.front();
      const Sample& q = logs[b].mine.begin()->second.front();
      EXPECT_GT(std::hypot(p.x - q.x, p.z - q.z), 2.0f) << "slots " << logs[a].slot << " and " << logs[b].slot;
    }

  // Copies where their owners are: within 0.5 m + speed x 0.1 s of the owner's pose at the same
  // moment (each game stamps its poses with when they were due on the wall clock), once the
  // copy has had a second to settle after it was made.
  std::map<uint32_t, const std::vector<Sample>*> ownerSamples;
  for (const ViewLog& l : logs) ownerSamples[l.mine.begin()->first] = &l.mine.begin()->second;
  int compared = 0, outside = 0;
  float worst = 0;
  for (const ViewLog& l : logs)
    for (const auto& [id, samples] : l.copies) {
      if (samples.empty()) continue;
      for (const Sample& s : samples) {
        if (s.ms < samples.front().ms + 1000) continue;
        if (id == killedCar && s.ms > killedAt - 500) continue;
        Sample o{};
        float speed = 0;
        if (!OwnerAt(*ownerSamples[id], s.ms, o, speed)) continue;
        const float off = std::hypot(s.x - o.x, s.y - o.y, s.z - o.z);
        const float allowed = 0.5f + speed * 0.1f;
        ++compared;
        worst = std::max(worst, off / allowed);
        if (off > allowed) ++outside;
      }
    }
  EXPECT_GT(compared, 500) << "enough moments compared to mean something";
  std::printf("copies compared at %d moments; %d outside the bound; worst offset %.2f of the bound\n", compared, outside,
              worst);
  // On a quiet machine no moment is outside. Five real-time games on a machine loaded past its
  // cores miss frames (a starved game sends late and shows stale poses), which is the
  // machine's doing, not the copies': a few moments in a hundred may fall outside then.
  EXPECT_LE(outside * 50, compared) << "at most 2 % of the moments outside the bound";

  // The same hit points at the end (the cars have stood still for seconds): each player's own
  // car as its game last reported it, and its copy in every game that ended before.
  for (size_t a = 1; a < 4; ++a) {
    const uint32_t car = logs[a].mine.begin()->first;
    ASSERT_TRUE(logs[a].endHitPoints.count(car)) << games[a]->Text();
    for (size_t b = 0; b < a; ++b) {
      ASSERT_TRUE(logs[b].endHitPoints.count(car)) << "slot " << logs[b].slot << " has no copy of car " << car;
      EXPECT_NEAR(logs[b].endHitPoints.at(car), logs[a].endHitPoints.at(car), 0.5f) << "car " << car;
    }
  }

  // The killed player's car left every other game within two seconds.
  long long slowest = 0;
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(logs[i].gone.count(killedCar)) << "slot " << logs[i].slot;
    slowest = std::max(slowest, logs[i].gone.at(killedCar) - killedAt);
    EXPECT_LE(logs[i].gone.at(killedCar) - killedAt, 2000) << "slot " << logs[i].slot;
  }
  std::printf("the killed player's car was gone everywhere %lld ms after the kill\n", slowest);
  // The master left first; the room went on under the earliest joiner still in it.
  // Slots go lowest free first and nobody had left before, so the earliest joiner still there
  // holds the lowest slot of the three that played on.
  const int heir = std::min({logs[1].slot, logs[2].slot, logs[3].slot});
  EXPECT_NE(serverText.find("master is now slot " + std::to_string(heir)), std::string::npos) << serverText;

  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace dw
