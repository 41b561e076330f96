// A view's stream on the wire: quantised and packed, unchanged values left out against the
// message before, keys every tenth message, a missed message costing only the deltas up to the
// next key, and nothing malformed getting through.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/net/NetStreamPacker.h"

namespace dw {
namespace {

// A car-like message: inputs, a gear, flags, pose, velocity, a name and hit points.
struct Car {
  float gas = 0.5f, steer = -0.25f;
  int32_t gear = 2;
  bool lights = false;
  Vec3 pos{10.25f, 0.5f, -33.125f};
  Quat rot = Quat::Euler(3, 40, -2);
  Vec3 vel{4.5f, 0, -7.25f};
  std::string name = "Ann";
  float hp = 1000;
  // Builds the typed form that Pack takes. ExpectClose reads the nine values back in this same
  // order, so a field added or moved here must be added or moved there too.
  std::vector<uint8_t> Written() const {
    NetStream s;
    for (const NetValue& v : std::vector<NetValue>{gas, steer, gear, lights, pos, rot, vel, name, hp}) s.SendNext(v);
    return s.bytes();
  }
};

// Numbers are compared within a tolerance because packing rounds them, while the int, the bool and
// the string must match exactly.
void ExpectClose(const std::vector<uint8_t>& got, const Car& want) {
  NetStream s(got);
  EXPECT_NEAR(s.ReceiveFloat(), want.gas, 1e-3f);
  EXPECT_NEAR(s.ReceiveFloat(), want.steer, 1e-3f);
  EXPECT_EQ(s.ReceiveInt(), want.gear);
  EXPECT_EQ(s.ReceiveBool(), want.lights);
  const Vec3 p = s.ReceiveVec3();
  EXPECT_LT(Vec3::Distance(p, want.pos), 1e-3f) << "to the millimetre";
  const Quat q = s.ReceiveQuat();
  // The absolute value is needed because q and -q are the same rotation, and either may come back.
  EXPECT_GT(std::fabs(Quat::Dot(q, want.rot)), 0.99999f) << "within a few hundredths of a degree";
  EXPECT_NEAR(std::sqrt(Quat::Dot(q, q)), 1.0f, 1e-5f) << "rebuilt to unit length";
  EXPECT_LT(Vec3::Distance(s.ReceiveVec3(), want.vel), 1e-3f);
  EXPECT_EQ(s.ReceiveString(), want.name);
  EXPECT_NEAR(s.ReceiveFloat(), want.hp, 1e-3f);
  // Fails if a read went wrong or if values are left over after the ninth.
  EXPECT_TRUE(s.ok() && s.atEnd());
}

TEST(NetStreamPacker, WhatIsPackedIsReadBackAsTheSameValuesMessageAfterMessage) {
  NetStreamPacker pack;
  NetStreamUnpacker unpack;
  Car car;
  // With a key every tenth message, 25 messages start with a key and pass two more, at 10 and 20.
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    car.pos += car.vel * 0.05f;
    car.rot = Quat::Euler(3, 40.0f + static_cast<float>(i), -2);
    // The changes at 7, 8, 12 and 15 all fall between keys, so a bool, an int, a string and a
    // float each have to travel in a delta.
    if (i == 7) car.lights = true;
    if (i == 8) car.gear = 3;
    if (i == 12) car.name = "Bea";
    if (i == 15) car.hp = 612.5f;
    // One packer and one unpacker serve the whole run, since a delta can only be read on top of
    // the message before it.
    auto wire = pack.Pack(car.Written());
    auto back = unpack.Unpack(wire);
    ASSERT_TRUE(back.has_value());
    ExpectClose(*back, car);
  }
}

TEST(NetStreamPacker, UnchangedValuesAndAnUnchangedNameCostNothing) {
  NetStreamPacker pack;
  Car car;
  // The first message is a key. The three after it come well before the tenth, so they are deltas,
  // and each is measured against the one just before.
  const size_t key = pack.Pack(car.Written()).size();
  const size_t still = pack.Pack(car.Written()).size();
  // Two bytes carry the sequence and the kind. Nine values need nine bits, which take two more.
  EXPECT_EQ(still, 2u + 2u) << "sequence, kind and a bit per value: nothing changed";
  car.pos.x += 0.04f;  // 40 mm
  const size_t moved = pack.Pack(car.Written()).size();
  // The whole vector is sent when one axis changes: x with its 40 mm, y and z with no change, one
  // byte each.
  EXPECT_EQ(moved, still + 3u) << "one small change per axis, a byte each";
  car.name = "Bea";
  const size_t renamed = pack.Pack(car.Written()).size();
  // The position has not moved since the last message, so only the name is added: a length byte
  // and three letters.
  EXPECT_EQ(renamed, still + 1u + 3u) << "the name travels when it changes";
  EXPECT_LT(still, key);
  EXPECT_LT(key, car.Written().size()) << "even a key is smaller than the typed form";
}

TEST(NetStreamPacker, AMissedMessageLosesOnlyTheDeltasUpToTheNextKey) {
  NetStreamPacker pack;
  NetStreamUnpacker unpack;
  Car car;
  std::vector<std::vector<uint8_t>> sent;
  // Makes 21 messages, numbered 0 to 20, with keys at 0, 10 and 20.
  for (int i = 0; i < 2 * NetStreamPacker::kKeyEvery + 1; ++i) {
    // Something changes in every message, so each delta depends on the one before it.
    car.pos.z += 0.5f;
    sent.push_back(pack.Pack(car.Written()));
  }
  ASSERT_TRUE(unpack.Unpack(sent[0]));
  ASSERT_TRUE(unpack.Unpack(sent[1]));
  // sent[2] is lost on the way.
  for (int i = 3; i < NetStreamPacker::kKeyEvery; ++i) EXPECT_FALSE(unpack.Unpack(sent[static_cast<size_t>(i)])) << i;
  // The key is read without the messages from 2 to 9, which shows that it carries every value
  // itself.
  auto key = unpack.Unpack(sent[NetStreamPacker::kKeyEvery]);
  ASSERT_TRUE(key.has_value()) << "the tenth message is a key";
  EXPECT_TRUE(unpack.Unpack(sent[NetStreamPacker::kKeyEvery + 1])) << "and deltas hold again after it";

  NetStreamUnpacker late;
  EXPECT_FALSE(late.Unpack(sent[1])) << "a delta means nothing to a device that never had a key";
}

TEST(NetStreamPacker, ValuesTooLargeToQuantiseTravelWhole) {
  NetStreamPacker pack;
  NetStreamUnpacker unpack;
  NetStream s;
  s.SendNext(3.0e12f);
  s.SendNext(Vec3{1.0e9f, 0, 0});
  auto back = unpack.Unpack(pack.Pack(s.bytes()));
  ASSERT_TRUE(back.has_value());
  NetStream r(*back);
  // Compared exactly, not within a tolerance: the float's full value must survive.
  EXPECT_EQ(r.ReceiveFloat(), 3.0e12f);
  EXPECT_EQ(r.ReceiveVec3().x, 1.0e9f);
}

TEST(NetStreamPacker, MalformedPackedMessagesAreRefused) {
  NetStreamPacker pack;
  Car car;
  const auto key = pack.Pack(car.Written());
  car.pos.x += 1;
  // Packed right after the key by the same packer, so it is a delta that applies to that key.
  const auto delta = pack.Pack(car.Written());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The handmade messages are laid out as sequence, kind, number of values, then a tag and a value
  // for each. {1, 0, 1, 3, 2} is sequence 1, kind 0, one value, the bool tag and the value 2. In
  // the string case the length says 50, but one letter follows.
  std::vector<Case> cases = {
      {"empty", {}},
      {"no kind", {1}},
      {"unknown kind", {1, 7, 0}},
      {"a key cut short", std::vector<uint8_t>(key.begin(), key.end() - 3)},
      {"a key with a byte over", [&] { auto b = key; b.push_back(0); return b; }()},
      {"more values than a stream holds", {1, 0, 0xFF, 0x01}},
      {"an unknown value tag", {1, 0, 1, 99}},
      {"a varint that never ends", {1, 0, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"a string longer than what follows", {1, 0, 1, 6, 50, 'a'}},
      {"a bool of 2", {1, 0, 1, 3, 2}},
  };
  for (const Case& c : cases) {
    // A new unpacker for each case, so no case depends on what an earlier one left behind.
    NetStreamUnpacker unpack;
    EXPECT_FALSE(unpack.Unpack(c.bytes)) << c.what;
  }
  NetStreamUnpacker unpack;
  ASSERT_TRUE(unpack.Unpack(key));
  EXPECT_FALSE(unpack.Unpack(std::vector<uint8_t>(delta.begin(), delta.end() - 1))) << "a delta cut short";
  // Had the cut delta changed the stored values or the expected sequence, the whole one would no
  // longer fit and would be refused.
  EXPECT_TRUE(unpack.Unpack(delta)) << "the refusal left the base as it was";
}

}  // namespace
}  // namespace dw
