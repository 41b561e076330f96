#pragma once
// Facts about the device and the few requests a game makes of it: which platform runs, the
// screen size in pixels, opening a web address, keeping the screen awake, quitting.
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace dw {

class World;

enum class RuntimePlatform { Desktop, Android, IPhone };

class Application {
 public:
  explicit Application(World& world) : world_(world) {}

  RuntimePlatform platform = RuntimePlatform::Desktop;

  // Pixels; the window host keeps these current, headless runs keep the defaults.
  int screenWidth = 960;
  int screenHeight = 640;
  bool screenNeverSleeps = false;
  int targetFrameRate = 60;

  // Opens the address in the system's browser. The host installs the opener; headless runs
  // only remember the last address (tests read it).
  void OpenURL(const std::string& url);
  std::function<void(const std::string&)> urlOpener;
  std::string lastOpenedURL;

  void Quit();

  // Developer logging by topic (the --log flag): a game behaviour whose events are worth
  // watching on a run writes them only when its topic was asked for, so a plain run stays quiet.
  std::set<std::string, std::less<>> logTopics;
  bool Logs(std::string_view topic) const { return logTopics.find(topic) != logTopics.end(); }

 private:
  World& world_;
};

}  // namespace dw
