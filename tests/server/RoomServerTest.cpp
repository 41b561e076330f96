// The room service through real sockets on loopback: lobbies, rooms, slots, the master, the
// room's scene, networked objects and their streams, and what happens to bad input.
#include <gtest/gtest.h>

#include "net/ProtocolClient.h"
#include "platform/net/wire/StatusQuery.h"

namespace dw::test {
namespace {

using namespace wire;

using RoomServerTest = RoomServerFixture;

// Drives a live server from several clients and checks the messages each one receives, with the
// server's counters from stats() as a second witness. Messages on different connections have no
// order between them, so a step that depends on another client's action first awaits a reply or
// polls a counter with Until. Await consumes a message, so older queued ones are drained or
// filtered out before a later one is checked. Listed returns a pointer into the list it is given,
// or null when no room has that name.
const RoomInfo* Listed(const RoomList& list, const std::string& name) {
  for (const RoomInfo& r : list.rooms)
    if (r.name == name) return &r;
  return nullptr;
}

TEST_F(RoomServerTest, VersionsSplitTheLobbies) {
  ProtocolClient& garage = Connect("0.111");
  ProtocolClient& otherGarage = Connect("0.111");
  ProtocolClient& standalone = Connect("0.1");
  Create(garage, "derby 12345678");
  const RoomList seen = Await<RoomList>(otherGarage);
  ASSERT_NE(Listed(seen, "derby 12345678"), nullptr);
  EXPECT_EQ(Listed(seen, "derby 12345678")->players, 1);
  Create(standalone, "quarn");
  EXPECT_TRUE(NoneArrives<RoomList>(otherGarage)) << "another lobby's change";
  ProtocolClient& late = Connect("0.1");
  // A room's numbers are its players and its places: quarn holds its creator, one of five. The
  // derby room is absent because a list covers one version's lobby.
  EXPECT_EQ(late.firstList, (RoomList{{{"quarn", 1, 5}}}));
  late.conn.Send(JoinRoom{"derby 12345678"});
  EXPECT_EQ(AwaitRefusal(late).reason, RefuseReason::RoomNotFound);
}

TEST_F(RoomServerTest, FiveSlotsThenTheSixthIsRefused) {
  ProtocolClient& master = Connect();
  master.conn.Send(CreateRoom{"big", 50});  // asks for 50, gets five
  const Joined first = Await<Joined>(master);
  EXPECT_EQ(first.slot, 0);
  EXPECT_EQ(first.masterSlot, 0);
  // Bit n stands for slot n. The mask starts at 1 for the creator in slot 0 and grows with each
  // join: 0b11 after the second player, 0b11111 after the fifth.
  uint8_t seen = 1;
  for (int i = 1; i < kMaxPlayers; ++i) {
    ProtocolClient& c = Connect();
    // Only players in a room are counted: c is connected by now, yet with i = 1 the count is 1,
    // the creator alone.
    ASSERT_TRUE(Until([&] { return stats().players == static_cast<uint32_t>(i); }));
    const Joined j = Join(c, "big");
    EXPECT_EQ(j.slot, i);
    EXPECT_EQ(j.masterSlot, 0);
    EXPECT_FALSE(seen & (1u << j.slot)) << "slot given twice";
    seen |= static_cast<uint8_t>(1u << j.slot);
    EXPECT_EQ(j.slots, seen);
  }
  ASSERT_TRUE(Until([&] { return stats().players == 5; }));
  ProtocolClient& sixth = Connect();
  EXPECT_EQ(sixth.firstList, (RoomList{{{"big", 5, 5}}})) << "five of five, whatever the creator asked for";
  sixth.conn.Send(JoinRoom{"big"});
  EXPECT_EQ(AwaitRefusal(sixth).reason, RefuseReason::RoomFull);
  EXPECT_EQ(stats().players, 5u);
}

TEST_F(RoomServerTest, TheMasterIsHandedToTheEarliestJoinerAndSlotsAreReused) {
  ProtocolClient& a = Connect();
  ProtocolClient& b = Connect();
  ProtocolClient& c = Connect();
  Create(a, "r");
  EXPECT_EQ(Join(b, "r").slot, 1);
  EXPECT_EQ(Join(c, "r").slot, 2);
  // Clears the states that announced the joins, so that none is taken for a later one. c needs no
  // draining: it joined last, and the first state it awaits is the one for a's departure.
  while (a.Take<RoomState>() || b.Take<RoomState>()) {
  }
  a.conn.Send(LeaveRoom{});
  const RoomState afterMaster = Await<RoomState>(c);
  EXPECT_EQ(afterMaster.masterSlot, 1);
  EXPECT_EQ(afterMaster.slots, 0b110);
  Await<RoomList>(a);  // back in the lobby
  // A newcomer takes the lowest free slot; the master stays with b.
  const Joined again = Join(a, "r");
  // Slot 0 carries no privilege: mastership follows the order of joining, and a now counts as the
  // latest.
  EXPECT_EQ(again.slot, 0);
  EXPECT_EQ(again.masterSlot, 1);
  // Only the master sets the scene.
  c.conn.Send(SetScene{"derbytrack2"});
  EXPECT_EQ(AwaitRefusal(c).reason, RefuseReason::NotMaster);
  b.conn.Close();
  // a's return also produces a state, with slots 0b111; the predicate skips it and waits for one
  // with bit 1 clear.
  EXPECT_EQ(AwaitWhere<RoomState>(c, [](const RoomState& s) { return !(s.slots & 0b10); }).masterSlot, 2)
      << "c joined before a came back";
  a.conn.Send(LeaveRoom{});
  c.conn.Send(LeaveRoom{});
  ASSERT_TRUE(Until([&] { return stats().rooms == 0; })) << "the empty room is removed";
}

TEST_F(RoomServerTest, TheRoomsSceneReachesEveryoneAndLateJoiners) {
  ProtocolClient& master = Connect();
  ProtocolClient& early = Connect();
  EXPECT_EQ(Create(master, "s").scene, "");
  Join(early, "s");
  master.conn.Send(SetScene{"derbytrack3"});
  EXPECT_EQ(Await<LoadScene>(early).scene, "derbytrack3");
  ProtocolClient& late = Connect();
  EXPECT_EQ(Join(late, "s").scene, "derbytrack3");
  EXPECT_TRUE(NoneArrives<LoadScene>(master)) << "the master loaded it already";
}

TEST_F(RoomServerTest, NetworkedObjects) {
  ProtocolClient& a = Connect();
  ProtocolClient& b = Connect();
  Create(a, "cars");
  const Joined jb = Join(b, "cars");
  const uint32_t aCar = ViewBlockStart(0) + 1, bCar = ViewBlockStart(jb.slot) + 1;

  struct Refusal {
    const char* what;
    Instantiate request;
    RefuseReason reason;
  };
  const std::vector<Refusal> refusals = {
      {"a template off the allow-list", {aCar, "sandboxCube", {}, {}}, RefuseReason::TemplateNotAllowed},
      {"an id in another player's block", {bCar, "carJeep1Prefab", {}, {}}, RefuseReason::ViewIdOutsideBlock},
      {"the block's first id (0 stays free as 'none')", {ViewBlockStart(0), "carJeep1Prefab", {}, {}}, RefuseReason::ViewIdOutsideBlock},
      {"an id below every block", {7, "carJeep1Prefab", {}, {}}, RefuseReason::ViewIdOutsideBlock},
  };
  // No car exists yet, so OneCarPerPlayer cannot hide the reason under test, and each row has a
  // single fault. The spawn of aCar afterwards also shows that a refused request does not use up
  // the player's one car.
  for (const Refusal& r : refusals) {
    a.conn.Send(r.request);
    EXPECT_EQ(AwaitRefusal(a).reason, r.reason) << r.what;
  }

  a.conn.Send(Instantiate{aCar, "carJeep1Prefab", {1, 0, 2}, {}});
  const Spawned mine = Await<Spawned>(a);  // the sender's confirmation
  EXPECT_EQ(mine.viewId, aCar);
  EXPECT_EQ(mine.ownerSlot, 0);
  const Spawned theirs = Await<Spawned>(b);
  EXPECT_EQ(theirs, mine);
  a.conn.Send(Instantiate{aCar + 1, "carJeep2Prefab", {}, {}});
  EXPECT_EQ(AwaitRefusal(a).reason, RefuseReason::OneCarPerPlayer);
  b.conn.Send(Instantiate{bCar, "carJeep2Prefab", {}, {}});
  EXPECT_EQ(Await<Spawned>(a).ownerSlot, jb.slot);

  // A late joiner gets both cars.
  ProtocolClient& late = Connect();
  Join(late, "cars");
  EXPECT_EQ(Await<Spawned>(late).viewId, aCar);
  EXPECT_EQ(Await<Spawned>(late).viewId, bCar);

  // Streams go from the owner to the others, never back, and only for one's own view.
  const std::vector<uint8_t> state = {1, 2, 3, 4};
  a.conn.Send(Stream{aCar, state});
  EXPECT_EQ(Await<Stream>(b), (Stream{aCar, state}));
  EXPECT_EQ(Await<Stream>(late), (Stream{aCar, state}));
  const uint64_t dropped = stats().droppedStreams;
  b.conn.Send(Stream{aCar, {9}});  // b writes into a's car
  // The counter moves once the server has handled b's packet; only then does silence at a and late
  // mean something. The check on a also covers its own earlier stream, which must not be echoed.
  ASSERT_TRUE(Until([&] { return stats().droppedStreams == dropped + 1; }));
  EXPECT_TRUE(NoneArrives<Stream>(a)) << "relayed back to the owner";
  EXPECT_TRUE(NoneArrives<Stream>(late)) << "relayed for a car its sender does not own";
  b.conn.Send(DestroyView{aCar});
  EXPECT_EQ(AwaitRefusal(b).reason, RefuseReason::NotOwner);

  // A player that leaves takes its car with it.
  a.conn.Send(LeaveRoom{});
  EXPECT_EQ(Await<Despawned>(b).viewId, aCar);
  EXPECT_EQ(Await<Despawned>(late).viewId, aCar);
  // A new scene starts without objects: nobody is sent the old ones.
  late.Take<RoomState>();
  b.conn.Send(SetScene{"derbytrack1"});  // b is master now
  Await<LoadScene>(late);
  ProtocolClient& after = Connect();
  Join(after, "cars");
  // b never destroyed its car, so bCar would arrive here if the scene change had kept it. Awaiting
  // LoadScene at late made sure the change had happened before this client connected.
  EXPECT_TRUE(NoneArrives<Spawned>(after));
}

TEST_F(RoomServerTest, ASilentPlayerIsRemovedWithItsCar) {
  server::RoomServerConfig config;
  config.peerTimeoutMs = 600;  // a shorter wait keeps the test quick; the rule is the same
  RestartServer(config);
  ProtocolClient& a = Connect();
  ProtocolClient& b = Connect();
  Create(a, "t");
  Join(b, "t");
  b.conn.Send(Instantiate{ViewBlockStart(1) + 5, "carJeep1Prefab", {}, {}});
  Await<Spawned>(a);
  b.conn.Abandon();  // as if the game were killed
  EXPECT_EQ(Await<Despawned>(a).viewId, ViewBlockStart(1) + 5);
  // The state from b's join, with slots 0b11, may still be queued; the predicate skips it.
  EXPECT_EQ(AwaitWhere<RoomState>(a, [](const RoomState& s) { return s.slots == 0b1; }).masterSlot, 0);
}

TEST_F(RoomServerTest, MalformedPacketsAreDroppedCountedAndRepeatedAbuseDisconnects) {
  ProtocolClient& bad = Connect();
  struct Case {
    const char* what;
    uint8_t channel;
    std::vector<uint8_t> bytes;
    DecodeError error;
  };
  // The packet's own length is made to agree, so that only the string is at fault: 204 bytes less
  // a 3-byte header leaves 201, one length byte plus 200 characters. Otherwise the error would be
  // LengthMismatch.
  std::vector<uint8_t> longName = {3, 0, 0, 200};
  longName.resize(3 + 1 + 200, 'x');
  longName[1] = static_cast<uint8_t>(201);
  const std::vector<Case> cases = {
      {"short", kChannelControl, {1}, DecodeError::TooShort},
      {"long", kChannelControl, {4, 0, 0, 1, 2, 3}, DecodeError::LengthMismatch},
      {"bad type", kChannelControl, {99, 0, 0}, DecodeError::UnknownType},
      {"a server's type", kChannelControl, Encode(Welcome{}), DecodeError::UnknownType},
      {"control on the stream channel", kChannelStream, Encode(LeaveRoom{}), DecodeError::UnknownType},
      {"oversized string", kChannelControl, longName, DecodeError::BadField},
      {"a NaN where a number must be finite", kChannelControl, [] {
         auto b = Encode(Instantiate{1001, "carJeep1Prefab", {}, {}});
         // Offset 22 is the first float after the name: 3 header bytes, 4 for the view id, 15 for
         // the name (a length byte and 14 characters). The bytes 00 00 C0 7F are a little-endian
         // quiet NaN, 0x7FC00000.
         b[3 + 4 + 15] = 0, b[3 + 4 + 15 + 1] = 0, b[3 + 4 + 15 + 2] = 0xC0, b[3 + 4 + 15 + 3] = 0x7F;
         return b;
       }(), DecodeError::BadField},
  };
  // Seven rows leave the sender one message short of the limit; an eighth would disconnect it
  // before the checks after the loop.
  ASSERT_LT(cases.size(), 8u) << "the table stays below the abuse limit";
  for (const Case& c : cases) {
    // Several rows share an error, UnknownType three times, so each compares with the count just
    // before it. Waiting per row ties an increment to the packet that caused it.
    const uint64_t before = stats().malformedBy[static_cast<size_t>(c.error)];
    bad.conn.SendBytes(c.channel, c.bytes);
    EXPECT_TRUE(Until([&] { return stats().malformedBy[static_cast<size_t>(c.error)] == before + 1; })) << c.what;
  }
  EXPECT_EQ(stats().malformed, cases.size());
  // Still served: the server is alive and the sender is still connected.
  Create(bad, "still here");
  // The eighth bad message ends it.
  bad.conn.SendBytes(kChannelControl, std::vector<uint8_t>{1});
  EXPECT_TRUE(Until([&] { return bad.disconnected; }));
  EXPECT_EQ(stats().abusersDropped, 1u);
  EXPECT_TRUE(Until([&] { return stats().rooms == 0; })) << "its room went with it";
  ProtocolClient& good = Connect();
  EXPECT_EQ(Create(good, "after").slot, 0);
}

TEST_F(RoomServerTest, StatusAndDrain) {
  ProtocolClient& a = Connect();
  Create(a, "before");
  // A raw datagram to the same port, beside ENet.
  ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  ENetAddress to{};
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = port();
  auto ask = [&](size_t bytes) -> std::optional<ServerStatus> {
    std::vector<uint8_t> req = StatusRequest();
    req.resize(bytes);
    ENetBuffer out{req.data(), req.size()};
    enet_socket_send(sock, &to, &out, 1);
    enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
    // enet_socket_wait also returns 0 on a timeout and reports what happened through wait, so both
    // are checked. A short request should get no answer, hence 200 ms instead of 2000.
    if (enet_socket_wait(sock, &wait, bytes < kStatusRequestBytes ? 200 : 2000) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE)) return std::nullopt;
    uint8_t data[512];
    ENetBuffer in{data, sizeof data};
    ENetAddress from{};
    const int n = enet_socket_receive(sock, &from, &in, 1);
    EXPECT_LE(n, static_cast<int>(bytes)) << "an answer larger than its question";
    return n > 0 ? ParseStatusAnswer({data, static_cast<size_t>(n)}) : std::nullopt;
  };
  std::optional<ServerStatus> s = ask(kStatusRequestBytes);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rooms, 1);
  EXPECT_EQ(s->players, 1);
  EXPECT_FALSE(s->draining);
  EXPECT_FALSE(ask(16)) << "too short to deserve an answer";

  // Draining: no new rooms, the one there plays on and can still be joined, then drained.
  server_->Drain();
  ProtocolClient& b = Connect();
  // Polls until the status reports the drain, so b's request cannot arrive ahead of it. A missing
  // answer falls back to a default status instead of dereferencing an empty optional.
  ASSERT_TRUE(Until([&] { return ask(kStatusRequestBytes).value_or(ServerStatus{}).draining; }));
  b.conn.Send(CreateRoom{"new", 5});
  EXPECT_EQ(AwaitRefusal(b).reason, RefuseReason::Draining);
  EXPECT_EQ(Join(b, "before").slot, 1);
  // Draining alone refuses new rooms; drained needs the last room gone, and two players still hold
  // this one.
  EXPECT_FALSE(server_->drained());
  a.conn.Send(LeaveRoom{});
  b.conn.Send(LeaveRoom{});
  EXPECT_TRUE(Until([&] { return server_->drained(); }));
  enet_socket_destroy(sock);
}

}  // namespace
}  // namespace dw::test
