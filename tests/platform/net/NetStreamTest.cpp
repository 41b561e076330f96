/*
 * NetStream is written and read back without a packer in between. A default-built stream writes,
 * and one built from bytes reads, in the order the values were sent. A read that does not fit
 * marks the stream as failed instead of throwing, so callers check ok() after reading.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/net/NetStream.h"

namespace dw {
namespace {

TEST(NetStream, ValuesComeBackInOrderAndType) {
  NetStream w;
  EXPECT_TRUE(w.isWriting());
  w.SendNext(1.5f);
  w.SendNext(int32_t{-7});
  w.SendNext(true);
  w.SendNext(Vec3{1, 2, 3});
  w.SendNext(Quat{0, 0.6f, 0, 0.8f});
  w.SendNext(std::string_view("Bea"));
  NetStream r(w.bytes());
  EXPECT_FALSE(r.isWriting());
  EXPECT_FLOAT_EQ(r.ReceiveFloat(), 1.5f);
  EXPECT_EQ(r.ReceiveInt(), -7);
  EXPECT_TRUE(r.ReceiveBool());
  EXPECT_EQ(r.ReceiveVec3(), (Vec3{1, 2, 3}));
  const Quat q = r.ReceiveQuat();
  EXPECT_FLOAT_EQ(q.y, 0.6f);
  EXPECT_FLOAT_EQ(q.w, 0.8f);
  EXPECT_EQ(r.ReceiveString(), "Bea");
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.atEnd());
}

TEST(NetStream, AReadThatDoesNotMatchFailsTheStreamForGood) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  NetStream nan;
  // Writing a NaN goes through here. It is the reading side that must refuse it.
  nan.SendNext(std::numeric_limits<float>::quiet_NaN());
  NetStream f;
  f.SendNext(1.0f);
  const std::vector<uint8_t> badBool = {3, 2};     // bool tag, value 2
  const std::vector<uint8_t> badText = {6, 1, 7};  // string tag, a control character
  const Case cases[] = {{"NaN", nan.bytes()}, {"bool 2", badBool}, {"control character", badText}, {"empty", {}}};
  for (const Case& c : cases) {
    NetStream r(c.bytes);
    // The first byte is the type tag, so each case is read as the type it claims to be, and the
    // failure comes from its value. The empty stream has no tag and is read as a float.
    if (c.bytes.empty() || c.bytes[0] == 1) r.ReceiveFloat();
    else if (c.bytes[0] == 3) r.ReceiveBool();
    else r.ReceiveString();
    EXPECT_FALSE(r.ok()) << c.what;
  }
  NetStream asInt(f.bytes());
  asInt.ReceiveInt();  // a float read as an int
  EXPECT_FALSE(asInt.ok());
  asInt.ReceiveFloat();
  EXPECT_FALSE(asInt.ok()) << "stays failed";
}

TEST(NetStream, ALongStringIsCutAtACharacterEdge) {
  NetStream w;
  std::string s = "a";
  // The text comes to 401 bytes. The 255 that are kept are the "a" and 127 whole letters of two
  // bytes, so none is split.
  for (int i = 0; i < 200; ++i) s += "\xC3\x84";  // Ä, two bytes each
  w.SendNext(std::string_view(s));
  NetStream r(w.bytes());
  const std::string got = r.ReceiveString();
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(got.size(), 255u);
  EXPECT_EQ(got, s.substr(0, 255));
}

}  // namespace
}  // namespace dw
