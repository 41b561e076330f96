/*
 * Each test writes a small settings.json, points the world's DataFiles at its folder, asks
 * Settings for a typed section and compares what comes back with the struct's defaults. The
 * struct's Reflect names the fields to read and its Check limits their values. Whatever is wrong
 * in the file must turn up in problems() and in the log, while absent things stay silent. The
 * folder has to be set before a section is first asked for, because a section is read once and
 * then handed out again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestWorld.h"
#include "platform/core/Log.h"
#include "platform/data/DataFiles.h"
#include "platform/data/Settings.h"

namespace dw {
namespace {

namespace fs = std::filesystem;

// A section the way a subsystem would declare one: plain fields with defaults, a nested
// struct, and a range the types alone do not express.
struct SampleSettings {
  struct Retry {
    int attempts = 3;
    float delay = 0.5f;  // s
    // A nested struct has a Reflect of its own, which is how a problem inside it gets a full
    // location such as /net/retry/delay.
    static void Reflect(auto& t) { t.field("attempts", &Retry::attempts).field("delay", &Retry::delay); }
  };
  std::string address;
  int port = 5055;
  bool enabled = true;
  Retry retry;
  // The strings are the keys looked for in the file and the names used in problem locations. A key
  // that is not listed here, such as "colour" below, is reported as an unknown field.
  static void Reflect(auto& t) {
    t.field("address", &SampleSettings::address)
        .field("port", &SampleSettings::port)
        .field("enabled", &SampleSettings::enabled)
        .field("retry", &SampleSettings::retry);
  }
  // The last argument completes the message "expected ..., got ...", so it must read as a noun
  // phrase. A port of 70000 fails the test and falls back to 5055, while the address beside it is
  // kept.
  static void Check(auto& c) {
    c.require("port", &SampleSettings::port, [](int p) { return p > 0 && p <= 65535; }, "a port from 1 to 65535");
  }
};

// A data folder of its own holding just settings.json; messages name the file by that folder.
struct SettingsFixture {
  test::TestWorld t;
  fs::path root;
  explicit SettingsFixture(const std::string& text, const std::string& tag) {
    // The process id keeps test processes running side by side out of each other's folders.
    // Fixtures alive together in one process need different tags.
    root = fs::temp_directory_path() / ("dw_settings_" + tag + "_" + std::to_string(::getpid()));
    fs::create_directories(root);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(root / "settings.json") << text;
    t.world.service<DataFiles>().SetRoot(root);
  }
  ~SettingsFixture() {
    // With an error code remove_all reports a failure instead of throwing, and a throw out of a
    // destructor would end the test program.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Settings& settings() { return t.world.service<Settings>(); }
};

TEST(Settings, AGoodFileFillsEveryFieldItNamesAndLeavesTheOthersAtTheirDefaults) {
  SettingsFixture f(R"({"net": {"address": "rooms.example.org", "port": 6000, "retry": {"attempts": 5}},
                        "other": {"anything": 1}})",
                    "good");
  const SampleSettings& s = f.settings().Section<SampleSettings>("net");
  EXPECT_EQ(s.address, "rooms.example.org");
  EXPECT_EQ(s.port, 6000);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.retry.attempts, 5);
  // The file gives retry only its attempts, so delay stays at 0.5: a nested struct may be named in
  // part as long as what is named can be read.
  EXPECT_FLOAT_EQ(s.retry.delay, 0.5f);
  EXPECT_TRUE(f.settings().problems().empty());
  // The same section is read once and handed out again.
  EXPECT_EQ(&f.settings().Section<SampleSettings>("net"), &s);
}

TEST(Settings, AMissingSectionOrFileGivesTheDefaultsWithoutAWord) {
  SettingsFixture f(R"({"ads": {}})", "missing");
  const SampleSettings& s = f.settings().Section<SampleSettings>("net");
  EXPECT_EQ(s.port, 5055);
  EXPECT_EQ(s.retry.attempts, 3);
  EXPECT_TRUE(f.settings().problems().empty());

  // The folder set here is never created, so this world has no settings file there at all, unlike
  // the one above, whose file merely lacks the section.
  test::TestWorld bare;
  bare.world.service<DataFiles>().SetRoot(f.root / "nothing-here");
  EXPECT_EQ(bare.world.service<Settings>().Section<SampleSettings>("net").port, 5055);
  EXPECT_TRUE(bare.world.service<Settings>().problems().empty());

  // The game's own file, named as scene data files are.
  test::TestWorld game;
  EXPECT_EQ(game.world.service<Settings>().Section<SampleSettings>("noSuchSection").port, 5055);
  EXPECT_EQ(game.world.service<Settings>().file(), "data/settings.json");
  EXPECT_TRUE(game.world.service<Settings>().problems().empty());
}

TEST(Settings, EachProblemIsOneLineNamingFileAndLocationAndOnlyWhatItNamesKeepsItsDefault) {
  struct Case {
    const char* file;
    // Compared as a prefix, so a message may go on after this text.
    const char* line;  // the one problem reported, after the file's name
    int port;          // what the section then holds
    const char* address;
    int attempts;
  };
  const Case cases[] = {
      {R"({"net": {"port": "x", "address": "a"}})", R"(: /net/port: expected an integer, got "x")",
       5055, "a", 3},
      {R"({"net": {"port": 6000, "colour": "red"}})", ": /net/colour: unknown field", 6000, "", 3},
      {R"({"net": {"port": 70000, "address": "a"}})",
       ": /net/port: expected a port from 1 to 65535, got 70000", 5055, "a", 3},
      // A nested struct is one field of its section: half of it read is none of it.
      {R"({"net": {"retry": {"attempts": 2, "delay": "soon"}, "port": 7}})",
       R"(: /net/retry/delay: expected a number, got "soon")", 7, "", 3},
      {R"({"net": [1, 2]})", ": /net: expected an object of settings, got an array of 2", 5055, "", 3},
      {R"([1])", ": /: expected an object of named sections, got an array of 1", 5055, "", 3},
      {R"({"net": {"port": 6)", ": line 1, column 19: not valid JSON", 5055, "", 3},
  };
  // The last case ends after 18 characters, so its error is placed at column 19, just past the
  // end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SettingsFixture f(c.file, "errors");
    std::vector<std::string> logged;
    // The sink must be in place before the first Section call, since that is when the file is read
    // and its problems are logged.
    Log::Sink old = Log::SetSink([&](LogLevel, std::string_view m) { logged.emplace_back(m); });
    const SampleSettings& s = f.settings().Section<SampleSettings>("net");
    f.settings().Section<SampleSettings>("net");  // asked again: no second line
    // The old sink goes back before the ASSERT below, which leaves the function when it fails. The
    // lambda refers to the local vector and must not outlive it.
    Log::SetSink(std::move(old));
    ASSERT_EQ(logged.size(), 1u);
    const std::string line = (f.root / "settings.json").string() + c.line;
    EXPECT_EQ(logged[0].substr(0, line.size()), line);
    EXPECT_EQ(f.settings().problems(), logged);
    EXPECT_EQ(s.port, c.port);
    EXPECT_EQ(s.address, c.address);
    EXPECT_EQ(s.retry.attempts, c.attempts);
  }
}

TEST(Settings, AnOverlaysSettingsFileIsReadBeforeTheDataFolders) {
  test::TestWorld t;
  const fs::path overlay = fs::temp_directory_path() / ("dw_settings_overlay_" + std::to_string(::getpid()));
  fs::create_directories(overlay);
  std::ofstream(overlay / "settings.json") << R"({"net": {"port": 4242}})";
  // No root is set here, so the data folder stays at the world's default, and 4242 can only have
  // come from the overlay.
  t.world.service<DataFiles>().AddOverlay(overlay);
  EXPECT_EQ(t.world.service<Settings>().Section<SampleSettings>("net").port, 4242);
  std::error_code ec;
  fs::remove_all(overlay, ec);
}

}  // namespace
}  // namespace dw
