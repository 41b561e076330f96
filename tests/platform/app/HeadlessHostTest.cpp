#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/app/App.h"

namespace dw {
namespace {

struct ProcessResult {
  int code;
  std::string out;
};

// Runs the real executable, as a player's script or CI would.
ProcessResult Dentworks(const std::string& args) {
  std::string cmd = std::string(DW_TEST_BINARY_DIR) + "/dentworks " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ProcessResult r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(HeadlessHost, RunsTheBootSceneIntoTheSandboxAndSaysWhatHappened) {
  ProcessResult r = Dentworks("--headless --scene boot --seconds 1.5 --seed 3");
  EXPECT_EQ(r.code, 0) << r.out;
  // load -> hooks -> a coroutine's wait -> another scene by name
  for (const char* line : {"scene \"boot\"", "boot: awake", "boot: loading \"sandbox\"", "scene \"sandbox\"", "done after 75 frames"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(HeadlessHost, BadFlagsAndBadScenesFailWithAMessage) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--headless --bogus", "unknown option \"--bogus\""},
      {"--headless --seconds", "--seconds needs"},
      {"--headless --frames -3", "--frames needs"},
      {"--headless --scene nowhere", "scene \"nowhere\" is not in data/build.json"},
      {"--headless --input /nonexistent.json", "/nonexistent.json: cannot be read"},
      {"--headless --size 10x10", "--size needs"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Dentworks(c.args);
    EXPECT_NE(r.code, 0) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(HeadlessHost, ParsesEveryFlag) {
  const char* argv[] = {"dentworks", "--headless", "--scene", "x", "--seconds", "2.5", "--frames", "7", "--seed", "9",
                        "--prefs", "/tmp/p.db", "--realtime", "--platform", "android", "--size", "1280x720"};
  AppOptions o;
  EXPECT_EQ(ParseArgs(static_cast<int>(std::size(argv)), const_cast<char**>(argv), o), "");
  EXPECT_TRUE(o.headless && o.realtime);
  EXPECT_EQ(o.scene, "x");
  EXPECT_DOUBLE_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.frames, 7);
  EXPECT_EQ(o.seed.value(), 9u);
  EXPECT_EQ(o.prefsPath, "/tmp/p.db");
  EXPECT_EQ(o.platform, "android");
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
}

}  // namespace
}  // namespace dw
