// The garage's multiplayer lobby through the real garage scene, two games and a real room
// service on loopback: the list's names and counts, Create (twice, and with no name), the
// track choice creating the room, joining it, and Back then connecting again.
#include <chrono>

#include "FrontendWorld.h"
#include "platform/core/Log.h"
#include "platform/net/RoomClient.h"
#include "server/RoomServer.h"

namespace dw {
namespace {

using namespace test::garage;
using test::FrontendWorld;

// Rectangles on the 480 x 320 canvas. The name field and Create belong to the lobby (scene 4), the
// two tracks to the track choice that follows Create (scene 2).
constexpr Rect kNameRoom{150, 50, 128, 25}, kCreate{295, 50, 160, 25}, kTrack1{80, 50, 120, 100}, kTrack3{80, 180, 120, 100};
// Row n's Connect button: the row's rectangle inside the room list's view at (15, 100).
Rect ConnectRow(int n) { return {15 + 360, 100 + 5 + 30.0f * static_cast<float>(n), 90, 25}; }

// One complete game with its own world, store and network client. Several can live in one test;
// they advance only when their own Frame is called, so a player left out of a wait stands still.
struct Player : FrontendWorld {
  RoomClient& net = world.service<RoomClient>();

  // The address is set before any scene opens, because the garage connects by itself once its
  // lobby screen is up.
  explicit Player(uint16_t port) {
    net.settings.address = "127.0.0.1";
    net.settings.port = port;
  }
  // Compares whole lines, so a label with a trailing blank has to be asked for with that blank.
  bool Shows(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  // The car choice in multiplayer, then Next into the lobby.
  void EnterLobby() {
    // Next is offered here because the carousel opens on the first car, which is never locked. On
    // return the connection has only been asked for; callers wait with Until before they use the
    // lobby.
    Open("garage");
    TapUi("buttonMultiplayer");
    TapGui(kNext);
  }
  // The tap gives the field the focus, which typed text needs, and the last frame lets the GUI
  // take the text in. Nothing already in the field is cleared.
  void Type(const std::string& s) {
    TapGui(kNameRoom);
    world.service<Gui>().FeedText(s);
    Frame();
  }
};

class Lobby : public ::testing::Test {
 protected:
  // No port is configured, so each test asks the running server for it. A failed Start ends the
  // test here, before any player is built.
  void SetUp() override {
    server::RoomServerConfig config;
    config.bindAddress = "127.0.0.1";
    server_ = std::make_unique<server::RoomServerThread>(config);
    ASSERT_EQ(server_->Start(), "");
  }
  // Frames of every player until pred holds; a bound, not a measurement.
  template <class Pred>
  bool Until(std::initializer_list<Player*> players, Pred pred) {
    // The server answers in its own time, so the wait is bounded by the clock and not by a number
    // of frames. The condition is tested first: if it already holds, no frame runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      for (Player* p : players) p->Frame();
    }
    return true;
  }
  // Outlives the players, which are locals of the test bodies and are destroyed before the
  // fixture.
  std::unique_ptr<server::RoomServerThread> server_;
};

TEST_F(Lobby, ARoomCreatedInOneGarageIsJoinedFromAnotherAndBothLandInItsArena) {
  Player a(server_->port()), b(server_->port());
  a.EnterLobby();
  b.EnterLobby();
  ASSERT_EQ(a.Garage().scene, 4);
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.Shows("InLobby") && b.Shows("InLobby"); }));
  EXPECT_EQ(a.net.connectAttempts(), 1) << "one connect, however many passes asked for it";

  a.Type("abc");
  a.TapGui(kCreate);
  ASSERT_EQ(a.Garage().scene, 2) << "Create leads to the track choice";
  // Three typed letters plus eight digits. The second Create below appends eight more to the same
  // name, giving 19.
  EXPECT_EQ(a.Garage().roomName.size(), 11u) << a.Garage().roomName;
  a.TapGui(kBack);  // back to the lobby, and Create a second time
  ASSERT_EQ(a.Garage().scene, 4);
  a.TapGui(kCreate);
  const std::string twice = a.Garage().roomName;
  ASSERT_EQ(twice.size(), 19u) << "two numbers appended";
  a.TapGui(kTrack3);
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.Shows("Players  1/5"); }));
  // The list drops the last eight characters: 19 - 8 = 11, which leaves "abc" and the first
  // number.
  EXPECT_TRUE(b.Shows(twice.substr(0, 11))) << "all but the last eight characters";
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.scenes.activeSceneName() == "derbytrack3"; }));
  EXPECT_TRUE(a.net.isMaster());

  b.TapGui(ConnectRow(0));
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.scenes.activeSceneName() == "derbytrack3"; }))
      << "the joiner follows the room's scene, not its own track 1";
  EXPECT_EQ(b.net.room().name, twice);
  EXPECT_EQ(b.net.room().slot, 1);
  // One bit per slot: the creator in slot 0 and the joiner in slot 1 give 0b11. It needs a wait
  // because the creator hears of the joiner over the network.
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.net.room().slots == 0b11; }));
}

TEST_F(Lobby, AnEmptyNameListsAsAnEmptyLabelAndBackDisconnectsUntilTheNextVisit) {
  Player a(server_->port()), b(server_->port());
  a.EnterLobby();
  b.EnterLobby();
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.net.insideLobby() && b.net.insideLobby(); }));
  a.TapGui(kCreate);
  EXPECT_EQ(a.Garage().roomName.size(), 8u) << "only the digits";
  a.TapGui(kTrack1);
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.net.roomList().size() == 1 && b.Shows("Players  1/5"); }));
  EXPECT_EQ(changeCarScript::ListedRoomName(b.net.roomList()[0].name), "");

  std::vector<std::string> logged;
  // Installed after the first visit to the lobby, so only the second visit's line can be counted.
  // The sink holds a reference to the local vector and must be put back before the test ends.
  auto old = Log::SetSink([&](LogLevel, std::string_view line) { logged.emplace_back(line); });
  b.TapGui(kBack);
  EXPECT_EQ(b.Garage().scene, 1);
  EXPECT_EQ(b.net.state(), ClientState::Disconnected);
  for (int i = 0; i < 5; ++i) b.Frame();
  EXPECT_EQ(b.net.state(), ClientState::Disconnected) << "nothing reconnects off the lobby screen";
  b.TapGui(kNext);
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.Shows("InLobby") && b.Shows("Players  1/5"); }));
  // Extra passes in the lobby, so that a line written on every pass would push the count above
  // one.
  for (int i = 0; i < 5; ++i) b.Frame();
  Log::SetSink(old);
  EXPECT_EQ(b.net.connectAttempts(), 2);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "inLobby"), 1) << "logged when it changes, not every pass";
}

TEST_F(Lobby, AFailedJoinReturnsToTheLobbyAndAFailedCreateLeavesNoLoadingCaption) {
  Player b(server_->port());
  b.EnterLobby();
  ASSERT_TRUE(Until({&b}, [&] { return b.net.insideLobby(); }));
  // A room that went in the moment between the list and the press.
  ASSERT_TRUE(b.net.JoinRoom("gone 12345678"));
  ASSERT_TRUE(Until({&b}, [&] { return b.net.insideLobby() && b.Shows("no such room"); }));
  EXPECT_EQ(b.Garage().scene, 4);

  // A name someone already has: the same typed part with new digits.
  Player a(server_->port());
  // This player opens no scene and drives its client directly. Its frames still have to run for
  // the connection to make progress.
  a.net.ConnectUsingSettings("0.111");
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.net.insideLobby(); }));
  a.net.CreateRoom("abc12345678", 5);
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.net.roomList().size() == 1; }));
  b.TapGui(kCreate);
  // Replaces the digits that Create has just made, so the track press asks for a name already
  // taken. The garage must then get into a room under "abc" with eight other digits, again 11
  // characters.
  b.Garage().roomName = "abc12345678";
  b.TapGui(kTrack1);
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.net.inRoom(); }));
  EXPECT_EQ(b.net.room().name.substr(0, 3), "abc");
  EXPECT_EQ(b.net.room().name.size(), 11u);
  EXPECT_NE(b.net.room().name, "abc12345678");
  b.net.LeaveRoom();
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.net.insideLobby(); }));
  b.Open("garage");
  b.TapUi("buttonMultiplayer");
  b.TapGui(kNext);

  // A create the client cannot send (the connection is gone) returns to the lobby at once.
  b.TapGui(kCreate);
  ASSERT_EQ(b.Garage().scene, 2);
  // Cut on the track choice, where no lobby pass can reconnect before the press. The checks after
  // the tap use no wait, since no reply from the server is involved.
  b.net.Disconnect();
  b.TapGui(kTrack1);
  EXPECT_FALSE(b.Garage().isLoading);
  EXPECT_EQ(b.Garage().scene, 4);
}

TEST_F(Lobby, TheListGrowsWithItsRowsSoTheFifthRoomCanBeScrolledToAndJoined) {
  std::vector<std::unique_ptr<Player>> hosts;
  for (int i = 0; i < 5; ++i) {
    hosts.push_back(std::make_unique<Player>(server_->port()));
    hosts.back()->net.ConnectUsingSettings("0.111");
  }
  Player b(server_->port());
  b.EnterLobby();
  // Does the work of Until, whose fixed list of players cannot take the hosts from a vector.
  auto everyone = [&](auto pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      for (auto& h : hosts) h->Frame();
      b.Frame();
    }
    return true;
  };
  ASSERT_TRUE(everyone([&] { return std::all_of(hosts.begin(), hosts.end(), [](auto& h) { return h->net.insideLobby(); }); }));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(hosts[static_cast<size_t>(i)]->net.CreateRoom("room" + std::to_string(i) + " 1234567" + std::to_string(i), 5));
    // Waiting for each room before creating the next makes the order of creation certain, so room4
    // is the last to arrive.
    ASSERT_TRUE(everyone([&] { return b.net.roomList().size() == static_cast<size_t>(i + 1); }));
  }
  ASSERT_TRUE(everyone([&] { return b.Shows("room4 "); }));
  // A finger drags the list up by 60 units (120 pixels); the content is 5 x 30 + 5 tall, so
  // the view stops at 25.
  b.input.FeedTouchBegin(4, {480, 310});
  b.Frame();
  for (int y = 340; y <= 430; y += 30) {
    b.input.FeedTouchMove(4, {480, static_cast<float>(y)});
    b.Frame();
  }
  b.input.FeedTouchEnd(4, {480, 430});
  b.Frame();
  EXPECT_FLOAT_EQ(b.Garage().scrollPosition.y, 25);
  const Rect row4 = ConnectRow(4);
  // Unscrolled, the fifth button spans y 225 to 250, while the view ends at 230. Scrolled by 25 it
  // lies at 200 to 225, fully inside.
  b.TapGui({row4.x, row4.y - 25, row4.width, row4.height});
  ASSERT_TRUE(everyone([&] { return b.net.inRoom(); }));
  EXPECT_EQ(b.net.room().name, "room4 12345674");
}

TEST_F(Lobby, TheGarageAndTheStandaloneLobbyNeverSeeEachOthersRooms) {
  Player garage(server_->port()), standalone(server_->port());
  garage.EnterLobby();
  standalone.Open("quarnLobby");
  ASSERT_TRUE(Until({&garage, &standalone}, [&] { return garage.net.insideLobby() && standalone.Shows("Create Room"); }));
  garage.TapGui(kCreate);
  garage.TapGui(kTrack1);
  ASSERT_TRUE(Until({&garage, &standalone}, [&] { return garage.scenes.activeSceneName() == "derbytrack1"; }));

  standalone.TapGui({10, 129, 120, 40});  // Create Room
  ASSERT_TRUE(standalone.Shows("Track 4"));
  standalone.TapGui({280, 180, 120, 100});
  ASSERT_TRUE(Until({&garage, &standalone}, [&] { return standalone.scenes.activeSceneName() == "derbytrack4"; }));
  EXPECT_EQ(standalone.net.room().name.size(), 12u) << "named by the service: " << standalone.net.room().name;

  // A third game in each lobby lists only its own lobby's room.
  Player g2(server_->port()), s2(server_->port());
  g2.EnterLobby();
  s2.Open("quarnLobby");
  // Both rooms live on the same server. Each newcomer must first show the room of its own lobby,
  // so the sizes of 1 below mean that the other room is absent, not that the list is late.
  ASSERT_TRUE(Until({&garage, &standalone, &g2, &s2}, [&] { return g2.Shows("Players  1/5") && s2.Shows(standalone.net.room().name); }));
  EXPECT_EQ(g2.net.roomList().size(), 1u);
  EXPECT_EQ(s2.net.roomList().size(), 1u);
  EXPECT_EQ(s2.net.roomList()[0].name, standalone.net.room().name);
  EXPECT_EQ(g2.net.roomList()[0].name, garage.net.room().name);
}

}  // namespace
}  // namespace dw
