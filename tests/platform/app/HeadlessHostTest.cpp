/*
 * Checks how dentworks takes its command line, from two sides. Some tests start the built
 * executable through a shell and judge it by exit code and printed text; the others call ParseArgs
 * in this process and look at the error string and the filled AppOptions. The data folder test
 * writes its files between runs, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/App.h"

namespace dw {
namespace {

// code is the exit code, or -1 when the shell could not be started or did not exit normally.
struct ProcessResult {
  int code;
  std::string out;
};

// Runs the real executable, as a player's script or CI would.
ProcessResult Dentworks(const std::string& args) {
  // 2>&1 puts error messages into the same pipe as normal output, so a test need not know which
  // stream carries them. The shell splits args at spaces, so a path in it must have none.
  std::string cmd = std::string(DW_TEST_BINARY_DIR) + "/dentworks " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ProcessResult r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // Reading to the end comes first: pclose waits for the process, which could itself be stuck
  // writing to a full pipe.
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(HeadlessHost, RunsTheBootSceneIntoTheSandboxAndSaysWhatHappened) {
  // 1.5 s come to 75 frames, so a headless frame is 0.02 s. The lines are looked for one by one,
  // not in order.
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
      {"--headless --seed -1", "usage: dentworks"},
      {"--headless --data /nonexistent", "--data /nonexistent: no such folder"},
      {"--headless --input /dev/zero", "/dev/zero: not a regular file"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Dentworks(c.args);
    EXPECT_NE(r.code, 0) << c.args;
    // A nonzero code alone proves little, as the shell gives 127 for a missing executable; the
    // message shows which refusal it was.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

// Each row is refused with its own message, naming the flag; nothing is taken by its prefix.
TEST(HeadlessHost, RefusesLooseFlags) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // Several rows sit just past a limit or a valid start: 65536 is one over the largest port, 1e999
  // is beyond a double (about 1.8e308), and 7.5 begins with a whole number.
  const Case cases[] = {
      {{"--seed", "-1"}, "--seed needs"},
      {{"--seed", "12abc"}, "--seed needs"},
      {{"--seed", "18446744073709551616"}, "--seed needs"},  // 2^64
      {{"--seed", ""}, "--seed needs"},
      {{"--size", "100x100junk"}, "--size needs"},
      {{"--size", "100x"}, "--size needs"},
      {{"--size", "+100x100"}, "--size needs"},
      {{"--size", "8193x100"}, "--size needs"},
      {{"--seconds", "1e999"}, "--seconds needs"},
      {{"--seconds", "nan"}, "--seconds needs"},
      {{"--seconds", "2.5s"}, "--seconds needs"},
      {{"--frames", "7.5"}, "--frames needs"},
      {{"--frames", "99999999999999999999"}, "--frames needs"},
      {{"--headless", "--screenshot", "/tmp/x.png"}, "--screenshot needs a window"},
      {{"--realtime"}, "--realtime is for --headless"},
      {{"--server", "127.0.0.1"}, "--server needs HOST:PORT"},
      {{"--server", ":7777"}, "--server needs HOST:PORT"},
      {{"--server", "host:0"}, "--server needs HOST:PORT"},
      {{"--server", "host:65536"}, "--server needs HOST:PORT"},
      {{"--log"}, "--log needs a topic"},
      {{"--log", ""}, "--log needs a topic"},
  };
  for (const Case& c : cases) {
    // ParseArgs expects main's layout, with the program name first. The strings are literals
    // behind the const_cast below, so ParseArgs must not write to them.
    std::vector<const char*> argv = {"dentworks"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    AppOptions o;
    const std::string err = ParseArgs(static_cast<int>(argv.size()), const_cast<char**>(argv.data()), o);
    EXPECT_NE(err.find(c.message), std::string::npos) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "")
                                                      << ": " << err;
  }
}

// A data folder of our own: its messages name the folder given, and a build list entry whose
// scene has no file is named by its place in the list.
TEST(HeadlessHost, DataFolderMessagesNameTheFolderGiven) {
  std::string tmpl = (std::filesystem::path(testing::TempDir()) / "dw-data-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place, so dir can be taken from tmpl only after this call.
  ASSERT_TRUE(mkdtemp(tmpl.data()));
  const std::filesystem::path dir = tmpl;
  std::filesystem::create_directories(dir / "scenes");
  ProcessResult r = Dentworks("--headless --frames 1 --data " + dir.string());
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find((dir / "build.json").string() + ": cannot be read"), std::string::npos) << r.out;
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // next process reads it.
  std::ofstream(dir / "build.json") << R"({"scenes": ["first", "ghost"]})";
  std::ofstream(dir / "scenes" / "first.json") << R"({"objects": []})";
  r = Dentworks("--headless --frames 1 --scene ghost --data " + dir.string());
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find((dir / "build.json").string() + ": /scenes/1: scene \"ghost\" has no file " +
                       (dir / "scenes" / "ghost.json").string()),
            std::string::npos)
      << r.out;
  // ghost still has no file, yet this run passes: the gap in the list does not stop a run that
  // names no scene.
  r = Dentworks("--headless --frames 1 --data " + dir.string());
  EXPECT_EQ(r.code, 0) << r.out;
  std::filesystem::remove_all(dir);
}

TEST(HeadlessHost, ParsesEveryFlag) {
  const char* argv[] = {"dentworks", "--headless", "--scene", "x", "--seconds", "2.5", "--frames", "7", "--seed", "9",
                        "--prefs", "/tmp/p.db", "--realtime", "--platform", "android", "--size", "1280x720", "--server", "::1:7000",
                        "--log", "traffic", "--log", "net"};
  AppOptions o;
  // An empty string means success. The server ::1:7000 is split at its last colon, giving host ::1
  // and port 7000, and a repeated --log adds a topic instead of replacing the first.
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
  EXPECT_EQ(o.serverHost, "::1");
  EXPECT_EQ(o.serverPort, 7000);
  EXPECT_EQ(o.logTopics, (std::set<std::string>{"traffic", "net"}));
}

}  // namespace
}  // namespace dw
