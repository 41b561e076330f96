// The game's room client: the embedded service, one connect at a time with its back-off, a
// connection that outlives a pause and scene loads, and joiners following the master's scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "TestWorld.h"
#include "platform/core/Log.h"
#include "platform/data/DataFiles.h"
#include "platform/net/RoomClient.h"
#include "platform/net/wire/WireHost.h"
#include "server/RoomServer.h"

namespace dw {
namespace {

// Runs the room client against a real service over loopback, either one the client starts itself
// or a RoomServerThread. Each Game is a whole test world with its own RoomClient, given its
// address and port before the first connect. FramesUntil steps the listed games together until a
// condition holds, so a client and whoever it waits for go in the same list. The usual path is
// connect, reach the lobby, create or join a room, then change scenes, and the tests look at the
// client's state after each stage.
struct Game : test::TestWorld {
  RoomClient& net = world.service<RoomClient>();
  Game(const std::string& address = "", uint16_t port = 0) {
    net.settings.address = address;
    net.settings.port = port;
  }
};

using test::FramesUntil;

TEST(RoomClient, ReadsTheNetSectionOfTheSettings) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path overlay = fs::temp_directory_path() / ("dw_net_settings_" + std::to_string(::getpid()));
  fs::create_directories(overlay);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the world reads it.
  std::ofstream(overlay / "settings.json") << R"({"net": {"address": "rooms.example", "port": 4242, "timeoutMs": 5}})";
  World world;
  // The overlay has to be in place before RoomClient is first asked for, because the settings are
  // looked at right after that.
  world.service<DataFiles>().AddOverlay(overlay);
  // The bad timeout logs a line while the client is made; the empty sink keeps it out of the
  // test's output.
  auto old = Log::SetSink([](LogLevel, std::string_view) {});
  const NetSettings& s = world.service<RoomClient>().settings;
  Log::SetSink(old);
  EXPECT_EQ(s.address, "rooms.example");
  EXPECT_EQ(s.port, 4242);
  EXPECT_EQ(s.timeoutMs, 1500) << "out of range: the default, with one line";
  // The file leaves streamRate out, so its default stands beside the values that were read.
  EXPECT_EQ(s.streamRate, 20);
  // With an error code remove_all reports a failure instead of throwing, so a failed clean-up
  // cannot fail the test.
  std::error_code ec;
  fs::remove_all(overlay, ec);
}

TEST(RoomClient, WithNoAddressItStartsTheServiceItselfOnLoopback) {
  Game host;
  host.net.ConnectUsingSettings("0.111");
  // Checked before a single frame has run: the port is known as soon as ConnectUsingSettings
  // returns.
  ASSERT_NE(host.net.embeddedPort(), 0);
  ASSERT_TRUE(FramesUntil({&host}, [&] { return host.net.insideLobby(); }));
  ASSERT_TRUE(host.net.CreateRoom("lan 12345678", 5));
  ASSERT_TRUE(FramesUntil({&host}, [&] { return host.net.inRoom(); }));
  // The guest can only be made here, since it needs the port the host's own service was given.
  Game guest("127.0.0.1", host.net.embeddedPort());
  guest.net.ConnectUsingSettings("0.111");
  ASSERT_TRUE(FramesUntil({&host, &guest}, [&] { return guest.net.roomList().size() == 1; }));
  EXPECT_EQ(guest.net.embeddedPort(), 0) << "an address given: no service of its own";
  EXPECT_EQ(guest.net.roomList()[0].name, "lan 12345678");
}

// The back-off runs on a clock the test sets by hand, so some 23 seconds of waiting pass at once.
// Only the 300 ms attempt timeout takes real time: it still ends while the set clock stands still.
TEST(RoomClient, OneConnectAtATimeAndABackOffThatDoublesToEightSeconds) {
  // A port that takes datagrams and never answers.
  ASSERT_TRUE(wire::InitEnet());
  // Zeroed, so the bind asks for port 0 and the system picks a free one; enet_socket_get_address
  // then writes the real port back into the same struct.
  ENetAddress silent{};
  enet_address_set_host_ip(&silent, "127.0.0.1");
  ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  ASSERT_EQ(enet_socket_bind(sock, &silent), 0);
  ASSERT_EQ(enet_socket_get_address(sock, &silent), 0);

  Game g("127.0.0.1", silent.port);
  g.net.settings.timeoutMs = 300;
  double now = 1000;
  g.net.SetClock([&] { return now; });
  auto logged = Log::SetSink([](LogLevel, std::string_view) {});
  for (int i = 0; i < 50; ++i) g.net.ConnectUsingSettings("0.111");
  EXPECT_EQ(g.net.connectAttempts(), 1) << "asked every pass, started once";
  // The second 8 shows that the doubling has stopped, as an uncapped wait would be 16.
  const double waits[] = {1, 2, 4, 8, 8};
  for (int n = 0; n < 5; ++n) {
    ASSERT_TRUE(FramesUntil({&g}, [&] { return g.net.state() == ClientState::WaitingToRetry; })) << "attempt " << n + 1;
    const double failedAt = now;
    // Failure 1 comes at 1000: a call at 1000.99 starts nothing, one at 1001 starts attempt 2.
    // Failure 2 comes at 1001, so attempt 3 waits until 1003, and the later ones start at 1007,
    // 1015 and 1023.
    now = failedAt + waits[n] - 0.01;
    g.net.ConnectUsingSettings("0.111");
    EXPECT_EQ(g.net.connectAttempts(), n + 1) << "too early after failure " << n + 1;
    now = failedAt + waits[n];
    g.net.ConnectUsingSettings("0.111");
    EXPECT_EQ(g.net.connectAttempts(), n + 2) << "after a wait of " << waits[n] << " s";
  }
  Log::SetSink(logged);
  // Held until now so that the port stays bound and silent through every attempt.
  enet_socket_destroy(sock);
}

TEST(RoomClient, APausedGameAndSceneLoadsKeepTheRoom) {
  server::RoomServerConfig config;
  config.bindAddress = "127.0.0.1";
  // As short as the client's own timeout below, so the pause outlasts the patience of both ends.
  config.peerTimeoutMs = 400;
  server::RoomServerThread server(config);
  ASSERT_EQ(server.Start(), "");
  Game g("127.0.0.1", server.port());
  g.net.settings.timeoutMs = 400;
  g.net.ConnectUsingSettings("0.111");
  ASSERT_TRUE(FramesUntil({&g}, [&] { return g.net.insideLobby(); }));
  g.net.CreateRoom("kept", 5);
  ASSERT_TRUE(FramesUntil({&g}, [&] { return g.net.inRoom(); }));
  g.world.time().timeScale = 0;
  // Three timeouts' worth of wall time with the game's clock stopped.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
  // The condition is only elapsed time: frames go on running at time scale 0, and that is what has
  // to keep the connection alive.
  FramesUntil({&g}, [&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_TRUE(g.net.inRoom());
  g.world.time().timeScale = 1;
  g.scenes.LoadSceneNow("selectDivision");
  g.Frame();
  EXPECT_TRUE(g.net.inRoom());
  // The server's count is checked too: the player was neither dropped nor counted twice.
  EXPECT_EQ(server.stats().players, 1u);
}

TEST(RoomClient, AJoinerFollowsTheMastersSceneAndOnlyScenesOfItsOwnBuild) {
  server::RoomServerConfig config;
  config.bindAddress = "127.0.0.1";
  server::RoomServerThread server(config);
  ASSERT_EQ(server.Start(), "");
  Game master("127.0.0.1", server.port()), joiner("127.0.0.1", server.port());
  joiner.net.automaticallySyncScene = true;
  master.net.ConnectUsingSettings("0.111");
  joiner.net.ConnectUsingSettings("0.111");
  ASSERT_TRUE(FramesUntil({&master, &joiner}, [&] { return master.net.insideLobby() && joiner.net.insideLobby(); }));
  master.net.CreateRoom("follow", 5);
  // Waits until the room shows in the joiner's list before joining it by name.
  ASSERT_TRUE(FramesUntil({&master, &joiner}, [&] { return joiner.net.roomList().size() == 1; }));
  joiner.net.JoinRoom("follow");
  ASSERT_TRUE(FramesUntil({&master, &joiner}, [&] { return joiner.net.inRoom(); }));
  // The master has chosen nothing yet: the joiner's own choice waits.
  joiner.net.LoadLevel("mainMenu");
  joiner.Frame();
  EXPECT_EQ(joiner.scenes.loadCount(), 0);
  master.net.LoadLevel("selectDivision");
  ASSERT_TRUE(FramesUntil({&master, &joiner}, [&] { return joiner.scenes.activeSceneName() == "selectDivision"; }));
  EXPECT_EQ(master.scenes.activeSceneName(), "selectDivision");
  // A late joiner goes straight to the room's scene, asked or not.
  Game late("127.0.0.1", server.port());
  late.net.automaticallySyncScene = true;
  late.net.ConnectUsingSettings("0.111");
  ASSERT_TRUE(FramesUntil({&master, &joiner, &late}, [&] { return late.net.roomList().size() == 1; }));
  late.net.JoinRoom("follow");
  ASSERT_TRUE(FramesUntil({&master, &joiner, &late}, [&] { return late.scenes.activeSceneName() == "selectDivision"; }));

  std::vector<std::string> lines;
  auto old = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
  master.net.LoadLevel("nowhere");
  // Taken before any further frame, so a load the unknown scene caused would show as a difference.
  const int loads = joiner.scenes.loadCount();
  ASSERT_TRUE(FramesUntil({&master, &joiner}, [&] { return joiner.net.room().scene == "nowhere"; }));
  // The name has reached the joiner's room state by now; one more frame gives it the chance to act
  // on it.
  joiner.Frame();
  Log::SetSink(old);
  EXPECT_EQ(joiner.scenes.loadCount(), loads);
  EXPECT_EQ(joiner.scenes.activeSceneName(), "selectDivision");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("\"nowhere\", which this build does not have") != std::string::npos; }));
}

}  // namespace
}  // namespace dw
