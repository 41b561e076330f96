// The wire codec: every message survives a round trip, and every malformed packet is refused
// with the rule it broke.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/net/wire/Messages.h"
#include "platform/net/wire/StatusQuery.h"
#include "platform/net/wire/WireCodec.h"

namespace dw::wire {
namespace {

// Feeds the wire codec hand-made and encoded packets and checks what comes out. Packet, F32Bytes
// and Cat build raw bytes, low byte first, so that the tests can form packets Encode would not
// give. A packet is a type byte, a 16-bit payload length and the payload; a 300-byte payload has
// the length bytes 0x2C, 0x01. Encoded messages go through Decode for the side that receives them,
// malformed ones must give an exact error, and the text rules and the status query are tested by
// direct calls.
std::vector<uint8_t> Packet(uint8_t type, std::vector<uint8_t> payload) {
  std::vector<uint8_t> b(payload.size() + 3);
  b[0] = type;
  b[1] = static_cast<uint8_t>(payload.size());
  b[2] = static_cast<uint8_t>(payload.size() >> 8);
  std::copy(payload.begin(), payload.end(), b.begin() + 3);
  return b;
}

// Takes the float's bits as they are, so NaN passes through too. 1.0f is 0x3F800000 and becomes 00
// 00 80 3F.
std::vector<uint8_t> F32Bytes(float f) {
  const uint32_t u = std::bit_cast<uint32_t>(f);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
}

// Joins the parts in the order given, with no lengths or separators between them; a string's
// length byte has to be part of its own piece.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(WireCodec, EveryMessageSurvivesARoundTrip) {
  // A quarter turn about y. Its squares add up to 1 within rounding, which it needs because Decode
  // refuses rotations that are not of unit length.
  const Quatf turned{0, 0.7071068f, 0, 0.7071068f};
  // The side is the one that receives the message; Stream appears with both because it travels
  // both ways. The rows include the extremes: empty names where they are allowed, a stream of
  // kMaxStream bytes and a full room list with the longest names. Values must also agree with each
  // other: in Joined, mask 0b01001 holds slots 0 and 3, which are the master and the joiner.
  const std::vector<std::pair<Message, Side>> cases = {
      {Hello{"0.111"}, Side::Server},
      {CreateRoom{"derby 12345678", 5}, Side::Server},
      {CreateRoom{"", 0}, Side::Server},
      {JoinRoom{"Zoë 99999989"}, Side::Server},
      {LeaveRoom{}, Side::Server},
      {SetScene{"derbytrack3"}, Side::Server},
      {Instantiate{1001, "carJeep1Prefab", {1, 2, -4096}, turned}, Side::Server},
      {DestroyView{5999}, Side::Server},
      {Stream{2001, std::vector<uint8_t>(kMaxStream, 7)}, Side::Server},
      {Stream{2001, {}}, Side::Client},
      {Welcome{}, Side::Client},
      {RoomList{{{"a", 2, 5}, {"b", 5, 5}, {"", 0, 5}}}, Side::Client},
      {RoomList{std::vector<RoomInfo>(kMaxRoomsListed, RoomInfo{std::string(kMaxRoomName, 'x'), 5, 5})}, Side::Client},
      {Joined{"room", 3, 0, 0b01001, "derbytrack1"}, Side::Client},
      {Refused{MsgType::JoinRoom, RefuseReason::RoomFull}, Side::Client},
      {RoomState{4, 0b10000}, Side::Client},
      {LoadScene{"derbytrack2"}, Side::Client},
      {Spawned{3999, 2, "carJeep8Prefab", {0, 0, 0}, {}}, Side::Client},
      {Despawned{1001}, Side::Client},
  };
  for (const auto& [m, side] : cases) {
    const std::vector<uint8_t> bytes = Encode(m);
    Decoded d = Decode(bytes, side);
    // Asserted, not expected, because the next line dereferences the message.
    ASSERT_TRUE(d.message) << "type " << int(TypeOf(m)) << ": " << DecodeErrorName(d.error);
    EXPECT_EQ(*d.message, m) << "type " << int(TypeOf(m));
  }
}

// Each row is meant to break one rule, with the rest of the packet well formed, so the error tells
// which check refused it.
TEST(WireCodec, MalformedPacketsAreRefusedWithTheRuleTheyBroke) {
  const auto one = F32Bytes(1), zero = F32Bytes(0);
  const std::vector<uint8_t> unitQuat = Cat({zero, zero, zero, one});
  const std::vector<uint8_t> origin = Cat({zero, zero, zero});
  // The leading 14 is the string's length byte, counting the letters of carJeep1Prefab.
  const std::vector<uint8_t> carName = {14, 'c', 'a', 'r', 'J', 'e', 'e', 'p', '1', 'P', 'r', 'e', 'f', 'a', 'b'};
  // Builds an instantiate packet that is right except for the position or rotation passed in. The
  // bytes E9 03 00 00 are view id 1001, low byte first.
  auto instantiate = [&](std::vector<uint8_t> pos, std::vector<uint8_t> rot) {
    return Packet(6, Cat({{0xE9, 0x03, 0, 0}, carName, pos, rot}));
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // The receiving end matters: a Welcome is a good message for a client, but the server refuses
    // the same bytes as an unknown type.
    Side side;
    DecodeError error;
  };
  // Some rows traced: {1, 9, 0, 3, ...} declares 9 payload bytes and brings 4. The 33-character
  // version really carries 33 characters, so only the cap can refuse it. Mask 0x21 sets slots 0
  // and 5, but slots end at 4. Master 1 with mask 0x01 is absent, as only slot 0 is there. The
  // room count {1, 1} reads as 257. Type 4, LeaveRoom, has no fields, so a single payload byte is
  // left over.
  const std::vector<Case> cases = {
      {"empty", {}, Side::Server, DecodeError::TooShort},
      {"two bytes", {1, 0}, Side::Server, DecodeError::TooShort},
      {"length says more than came", {1, 9, 0, 3, 'a', 'b', 'c'}, Side::Server, DecodeError::LengthMismatch},
      {"length says less than came", {1, 1, 0, 0, 0}, Side::Server, DecodeError::LengthMismatch},
      {"no such type", Packet(0, {}), Side::Server, DecodeError::UnknownType},
      {"type past the last", Packet(200, {}), Side::Client, DecodeError::UnknownType},
      {"a server's message sent to the server", Encode(Welcome{}), Side::Server, DecodeError::UnknownType},
      {"a client's message sent to a client", Encode(Hello{"0.1"}), Side::Client, DecodeError::UnknownType},
      {"string longer than its cap", Packet(1, Cat({{33}, std::vector<uint8_t>(33, 'v')})), Side::Server, DecodeError::BadField},
      {"string longer than the packet", Packet(1, {5, 'a'}), Side::Server, DecodeError::BadField},
      {"control character in a version", Packet(1, {2, 'a', '\n'}), Side::Server, DecodeError::BadField},
      {"room name of bad UTF-8", Packet(3, {2, 0xC3, 0x28}), Side::Server, DecodeError::BadField},
      {"join with no name", Packet(3, {0}), Side::Server, DecodeError::BadField},
      {"scene name with a path in it", Packet(5, {5, '.', '.', '/', 'e', 't'}), Side::Server, DecodeError::BadField},
      {"stream shorter than its own length", Packet(8, {1, 0, 0, 0, 255}), Side::Server, DecodeError::BadField},
      {"refusal reason out of range", Packet(35, {3, static_cast<uint8_t>(RefuseReason::Count)}), Side::Client, DecodeError::BadField},
      {"slot out of range", Packet(34, {1, 'r', 5, 0, 0x1F, 0}), Side::Client, DecodeError::BadField},
      {"slot mask beyond five players", Packet(36, {0, 0x21}), Side::Client, DecodeError::BadField},
      {"master not in the room", Packet(36, {1, 0x01}), Side::Client, DecodeError::BadField},
      {"room list longer than its cap", Packet(33, {1, 1}), Side::Client, DecodeError::BadField},
      {"room fuller than its maximum", Packet(33, {1, 0, 1, 'r', 6, 5}), Side::Client, DecodeError::BadField},
      {"position not a number", instantiate(Cat({F32Bytes(std::nanf("")), zero, zero}), unitQuat), Side::Server, DecodeError::BadField},
      {"position beyond the world", instantiate(Cat({F32Bytes(5000), zero, zero}), unitQuat), Side::Server, DecodeError::BadField},
      {"rotation not of unit length", instantiate(origin, Cat({zero, zero, zero, F32Bytes(2)})), Side::Server, DecodeError::BadField},
      {"spawn outside its owner's block", Encode(Spawned{1001, 1, "carJeep1Prefab", {}, {}}), Side::Client, DecodeError::BadField},
      {"instantiate cut short", Packet(6, {0xE9, 0x03, 0, 0}), Side::Server, DecodeError::BadField},
      {"bytes after the last field", Packet(4, {0}), Side::Server, DecodeError::TrailingBytes},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.bytes, c.side);
    // Both halves are checked: no message may come out, and the error must be the expected one,
    // not just some error.
    EXPECT_FALSE(d.message) << c.what;
    EXPECT_EQ(d.error, c.error) << c.what << ": got " << DecodeErrorName(d.error);
  }
}

TEST(WireCodec, TextRules) {
  struct Case {
    std::string text;
    TextKind kind;
    bool ok;
  };
  // The UTF-8 rows worked out: C0 AF would give 0x2F, which fits in one byte. ED A0 80 would give
  // U+D800, the first surrogate. F4 90 80 80 would give U+110000, one past the last code point. E2
  // announces three bytes and only two are there.
  const std::vector<Case> cases = {
      {"derbytrack1", TextKind::Identifier, true},
      {"car.v2-b_3", TextKind::Identifier, true},
      {"a/b", TextKind::Identifier, false},
      {"a b", TextKind::Identifier, false},
      {"0.111", TextKind::Printable, true},
      {"tab\t", TextKind::Printable, false},
      {"caf\xC3\xA9 \xF0\x9F\x9A\x97", TextKind::Utf8, true},  // é and a car
      {"\xC0\xAF", TextKind::Utf8, false},                    // overlong '/'
      {"\xED\xA0\x80", TextKind::Utf8, false},                // a lone surrogate
      {"\xF4\x90\x80\x80", TextKind::Utf8, false},            // past U+10FFFF
      {"\xE2\x82", TextKind::Utf8, false},                    // cut off
      {"\xC2\x85", TextKind::Utf8, false},                    // a C1 control (next line)
      {"bell\x07", TextKind::Utf8, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidText(c.text, c.kind), c.ok) << c.text;
}

TEST(StatusQuery, TheAnswerIsNeverLargerThanTheQuestion) {
  ServerStatus s{true, 12, 57, kProtocolVersion, "dentworks-server"};
  const std::vector<uint8_t> req = StatusRequest();
  ASSERT_TRUE(IsStatusRequest(req));
  // The size of the request goes in as the limit for the answer.
  const std::vector<uint8_t> answer = StatusAnswer(s, req.size());
  ASSERT_FALSE(answer.empty());
  EXPECT_LE(answer.size(), req.size());
  // Compares the whole struct, so the size limit may not cost a field or cut the server's name.
  EXPECT_EQ(ParseStatusAnswer(answer), s);
  // One byte under the request size is already too short, and the result is empty, not a shortened
  // answer.
  EXPECT_TRUE(StatusAnswer(s, kStatusRequestBytes - 1).empty()) << "a short question gets no answer";
}

}  // namespace
}  // namespace dw::wire
