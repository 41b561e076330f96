// The networked derby in one process: two games on the room service one of them starts, each
// in the fixture arena with its own car spawned through the room and a copy of the other's;
// copies follow their owners, die and revive with them, and go when their player does. And
// the room's networked objects as one device holds them: routing, queueing over a scene load,
// and what is dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frontend/FrontendWorld.h"
#include "game/PrefKeys.h"
#include "play/CarControl.h"
#include "play/Kest_QuarnNetwork.h"
#include "play/mainSceneScript.h"
#include "platform/core/Log.h"
#include "platform/net/NetViews.h"
#include "platform/net/RoomClient.h"
#include "platform/vehicles/CarController.h"

namespace dw {
namespace {

using test::FrontendWorld;

// A player's game: the fixture arena, the store saying multiplayer, scene sync on.
struct Player : FrontendWorld {
  RoomClient& net = world.service<RoomClient>();
  explicit Player(uint16_t port = 0, int timeoutMs = 1500) {
    prefs.SetInt(keys::kIsMultiplayer, 1);
    net.automaticallySyncScene = true;
    net.spawnTemplates = {"carJeep1Prefab", "carJeep2Prefab"};
    net.settings.timeoutMs = timeoutMs;
    if (port) {
      net.settings.address = "127.0.0.1";
      net.settings.port = port;
    }
  }
  GameObject* Car(uint32_t viewId) { return world.Find("carJeep1Prefab" + std::to_string(viewId)); }
  CarControl& Control(uint32_t viewId) { return *Car(viewId)->GetComponent<CarControl>(); }
  mainSceneScript& Scene() { return *Find("mainSceneObject").GetComponent<mainSceneScript>(); }
};

using test::FramesUntil;

constexpr uint32_t kHostCar = 1001, kGuestCar = 2001;  // the first id of slots 0 and 1

// The host makes the room and goes to the arena; the guest joins and follows it there.
struct Room {
  Player host;
  std::unique_ptr<Player> guest;
  explicit Room(int timeoutMs = 1500, int guestTimeoutMs = 1500) : host(0, timeoutMs) {
    host.net.ConnectUsingSettings("0.111");
    EXPECT_TRUE(FramesUntil({&host}, [&] { return host.net.insideLobby(); }));
    host.net.CreateRoom("derby 12345678", 5);
    EXPECT_TRUE(FramesUntil({&host}, [&] { return host.net.inRoom(); }));
    host.net.LoadLevel("derbytrack1");
    EXPECT_TRUE(FramesUntil({&host}, [&] { return host.Car(kHostCar) != nullptr; }));
    guest = std::make_unique<Player>(host.net.embeddedPort(), guestTimeoutMs);
    guest->net.ConnectUsingSettings("0.111");
    EXPECT_TRUE(FramesUntil({&host, guest.get()}, [&] { return guest->net.insideLobby(); }));
    guest->net.JoinRoom("derby 12345678");
    EXPECT_TRUE(FramesUntil({&host, guest.get()}, [&] { return host.Car(kGuestCar) && guest->Car(kHostCar); }));
  }
  // Enough frames for a stream message to cross both ways (a bound, not a measure).
  bool Exchanged(const std::function<bool()>& pred) { return FramesUntil({&host, guest.get()}, pred); }
};

TEST(NetworkedDerby, EachPlayerDrivesItsOwnCarAtItsSlotsSpawnPointAndHoldsACopyOfTheOther) {
  Room r;
  Player& host = r.host;
  Player& guest = *r.guest;
  EXPECT_EQ(guest.scenes.activeSceneName(), "derbytrack1");
  struct Row {
    Player* game;
    uint32_t own, other;
    Vec3 spawn;
  };
  for (const Row& row : {Row{&host, kHostCar, kGuestCar, {0, 0, 0}}, Row{&guest, kGuestCar, kHostCar, {10, 0, 0}}}) {
    SCOPED_TRACE(row.own);
    GameObject* own = row.game->Car(row.own);
    GameObject* copy = row.game->Car(row.other);
    ASSERT_TRUE(own && copy);
    EXPECT_EQ(own, row.game->world.service<DerbyRun>().playerCar.get());
    EXPECT_TRUE(own->GetComponent<NetView>()->isMine);
    EXPECT_FALSE(copy->GetComponent<NetView>()->isMine);
    EXPECT_TRUE(copy->GetComponent<Kest_QuarnNetwork>()->isCopy());
    EXPECT_TRUE(own->GetComponent<CarControl>()->human);
    EXPECT_EQ(own->transform().Find("body")->gameObject().tag, "Player");
    EXPECT_EQ(copy->transform().Find("body")->gameObject().tag, "Untagged") << "\"Player\" marks this device's car only";
    EXPECT_LT(Vec3::Distance(own->transform().position(), row.spawn), 0.01f) << "the slot's spawn point";
    EXPECT_TRUE(row.game->world.service<DerbyRun>().bots.empty()) << "no bots in a networked derby";
  }
  EXPECT_EQ(host.net.views().stats().badSpawn + guest.net.views().stats().badSpawn, 0);
}

TEST(NetworkedDerby, ACopyFollowsItsOwnersPoseAndHitPointsAndRevivesWithItsRespawn) {
  Room r;
  Player& host = r.host;
  Player& guest = *r.guest;
  host.Car(kHostCar)->transform().SetPosition({20, 0, 3});
  host.Control(kHostCar).hitPoints = 640;
  ASSERT_TRUE(r.Exchanged([&] {
    return Vec3::Distance(guest.Car(kHostCar)->transform().position(), {20, 0, 3}) < 0.01f &&
           guest.Control(kHostCar).hitPoints == 640;
  }));

  host.Control(kHostCar).hitPoints = -5;
  ASSERT_TRUE(r.Exchanged([&] { return !guest.Control(kHostCar).isAlife; })) << "the owner's death reaches the copy";
  EXPECT_FALSE(host.Control(kHostCar).isAlife);
  host.Frame();
  EXPECT_TRUE(host.Drawn("Restart") && host.Drawn("Garage")) << "the dead player's menu";

  host.TapGui({140, 180, 80, 30});
  CarControl& reborn = host.Control(kHostCar);
  EXPECT_TRUE(reborn.isAlife) << "the respawned car rejoins play";
  EXPECT_EQ(reborn.hitPoints, 1000);
  EXPECT_TRUE(host.Car(kHostCar)->GetComponent<CarController>()->canControl);
  EXPECT_LT(Vec3::Distance(host.Car(kHostCar)->transform().position(), {0, 0, 0}), 0.01f) << "slot 0's spawn point";
  host.Frame();
  EXPECT_FALSE(host.Drawn("Restart")) << "alive again: no menu";
  ASSERT_TRUE(r.Exchanged([&] { return guest.Control(kHostCar).isAlife; })) << "the copy revives with its owner";
  EXPECT_EQ(guest.Control(kHostCar).hitPoints, 1000);
}

TEST(NetworkedDerby, APausedPlayerStaysInTheRoomAndItsGarageButtonLeavesItHandingTheRoomOver) {
  Room r;
  Player& host = r.host;
  Player& guest = *r.guest;
  host.Scene().ButtonPauseClick();
  host.Frame();
  EXPECT_EQ(host.world.time().timeScale, 0) << "pausing a networked run stops this device's clock too";
  for (int i = 0; i < 30; ++i) {
    host.Frame();
    guest.Frame();
  }
  EXPECT_TRUE(host.net.inRoom()) << "the network runs on the wall clock";
  host.Car(kHostCar)->transform().SetPosition({0, 0, 7});
  ASSERT_TRUE(r.Exchanged([&] { return guest.Car(kHostCar)->transform().position().z > 6.9f; }))
      << "a paused owner still streams";
  host.Frame();
  EXPECT_TRUE(host.Drawn("Garage"));
  EXPECT_FALSE(host.Drawn("Restart")) << "the networked pause menu has the garage button alone";

  host.TapGui({200, 180, 80, 30});
  EXPECT_EQ(host.net.state(), ClientState::Disconnected);
  ASSERT_TRUE(host.RunUntilScene("garage"));
  EXPECT_EQ(host.Garage().scene, 1) << "the garage opens on its car choice";
  EXPECT_EQ(host.world.time().timeScale, 1);
  ASSERT_TRUE(FramesUntil({&guest}, [&] { return !guest.Car(kHostCar); })) << "the leaver's car goes everywhere";
  EXPECT_TRUE(guest.net.isMaster());
}

TEST(NetworkedDerby, ASilentPlayersCarIsGoneFromTheOthers) {
  Room r(300);  // a short timeout keeps the test quick; the rule is the same at 1.5 s
  ASSERT_NE(r.host.Car(kGuestCar), nullptr);
  // The guest stops answering, as a killed game would.
  ASSERT_TRUE(FramesUntil({&r.host}, [&] { return !r.host.Car(kGuestCar); }));
  EXPECT_EQ(r.host.net.room().slots, 0b1);
}

TEST(NetworkedDerby, ADeviceThatLosesTheServiceDropsItsCopiesAndKeepsItsCar) {
  Room r(300, 300);
  Player& guest = *r.guest;
  ASSERT_NE(guest.Car(kHostCar), nullptr);
  // The guest goes quiet long enough for the service to drop it, then finds out.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  auto old = Log::SetSink([](LogLevel, std::string_view) {});
  const bool lost = FramesUntil({&guest}, [&] { return guest.net.state() == ClientState::WaitingToRetry; });
  Log::SetSink(old);
  ASSERT_TRUE(lost);
  guest.Frame();
  EXPECT_EQ(guest.Car(kHostCar), nullptr) << "no frozen copies of a room this device is no longer in";
  EXPECT_NE(guest.Car(kGuestCar), nullptr) << "its own car stays";
}

// The views one device holds, fed directly: no network, a real scene switch.
struct Views : FrontendWorld {
  NetViews views{world};
  const std::vector<std::string> allowed{"carJeep1Prefab"};
  static wire::Spawned Spawn(uint32_t id, uint8_t owner, std::string templ = "carJeep1Prefab") {
    return {id, owner, std::move(templ), {1, 0, 2}, {}};
  }
  Views() {
    prefs.SetInt(keys::kIsMultiplayer, 1);
    scenes.LoadSceneNow("derbytrack");
  }
};

// The owner's message as the wire carries it: packed, a key as every first message is.
std::vector<uint8_t> Message(GameObject& owner) {
  return NetStreamPacker().Pack(owner.GetComponent<NetView>()->Write());
}

TEST(NetViews, SpawnsAndStreamsThatArriveDuringASceneLoadWaitForTheNewScene) {
  Views v;
  // The owner's message, written on a car of its own.
  GameObject* owner = v.views.MakeOwn(2001, 1, "carJeep1Prefab", {5, 0, 5}, Quat::Identity());
  ASSERT_NE(owner, nullptr);
  const auto message = Message(*owner);

  v.scenes.LoadScene("derbytrack2");
  v.views.Spawned(Views::Spawn(3001, 2), 0, v.allowed);
  v.views.Stream(3001, message);
  EXPECT_EQ(v.views.stats().queued, 2);
  EXPECT_EQ(v.views.Find(3001), nullptr) << "nothing is made in the scene being left";
  v.views.PlayQueued(0, v.allowed);
  EXPECT_EQ(v.views.Find(3001), nullptr) << "still loading";
  v.Frame();
  ASSERT_EQ(v.scenes.activeSceneName(), "derbytrack2");
  v.views.PlayQueued(0, v.allowed);
  NetView* copy = v.views.Find(3001);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->gameObject().name, "carJeep1Prefab3001") << "id and owner were set before the car woke";
  EXPECT_EQ(copy->ownerSlot, 2);
  EXPECT_TRUE(copy->GetComponent<Kest_QuarnNetwork>()->gotMessage()) << "the stream that waited was read";
  v.Frame();
  EXPECT_NE(v.views.Find(3001), nullptr) << "the copy lives in the new scene";
}

TEST(NetViews, WhatIsDroppedAndWhy) {
  Views v;
  GameObject* mine = v.views.MakeOwn(1001, 0, "carJeep1Prefab", {}, Quat::Identity());
  ASSERT_NE(mine, nullptr);
  const auto message = Message(*mine);
  auto old = Log::SetSink([](LogLevel, std::string_view) {});
  v.views.Stream(4001, message);                                      // nobody spawned 4001
  v.views.Stream(1001, message);                                      // this device drives 1001
  v.views.Spawned(Views::Spawn(2001, 2), 0, v.allowed);               // 2001 is slot 1's block
  v.views.Spawned(Views::Spawn(3001, 2, "packageCar"), 0, v.allowed); // not a car a player drives
  v.views.Spawned(Views::Spawn(1001, 0), 0, v.allowed);               // the echo of this device's own
  Log::SetSink(old);
  EXPECT_EQ(v.views.stats().unknownView, 1);
  EXPECT_EQ(v.views.stats().ownView, 1);
  EXPECT_EQ(v.views.stats().badSpawn, 2);
  EXPECT_EQ(v.views.Find(2001), nullptr);
  EXPECT_EQ(v.views.Find(3001), nullptr);
  EXPECT_EQ(v.views.Find(1001), mine->GetComponent<NetView>()) << "the echo makes no second car";
  EXPECT_FALSE(mine->GetComponent<Kest_QuarnNetwork>()->gotMessage());

  v.views.Spawned(Views::Spawn(3001, 2), 0, v.allowed);
  ASSERT_NE(v.views.Find(3001), nullptr);
  v.views.Despawned(3001);
  v.Frame();
  EXPECT_EQ(v.world.Find("carJeep1Prefab3001"), nullptr) << "a despawn destroys the copy";
}

}  // namespace
}  // namespace dw
