/*
 * Writes and reads a sequence of typed values, each a tag byte followed by its payload. Receive
 * calls must follow the order and types of the SendNext calls, since a tag that doesn't match
 * fails the reader and yields a default value. Values needs no such knowledge: it picks each read
 * from the tag.
 */
#include "platform/net/NetStream.h"

#include <algorithm>
#include <bit>
#include <type_traits>

namespace dw {

namespace {
constexpr size_t kMaxString = 255;  // the wire's length byte
}

void NetStream::SendNext(float v) {
  Put(Tag::Float);
  writer_.F32(v);
}
void NetStream::SendNext(int32_t v) {
  Put(Tag::Int);
  writer_.U32(std::bit_cast<uint32_t>(v));
}
void NetStream::SendNext(bool v) {
  Put(Tag::Bool);
  writer_.U8(v ? 1 : 0);
}
void NetStream::SendNext(Vec3 v) {
  Put(Tag::Vec3);
  writer_.F32(v.x);
  writer_.F32(v.y);
  writer_.F32(v.z);
}
void NetStream::SendNext(Quat q) {
  Put(Tag::Quat);
  writer_.F32(q.x);
  writer_.F32(q.y);
  writer_.F32(q.z);
  writer_.F32(q.w);
}
void NetStream::SendNext(std::string_view s) {
  // With 256 bytes whose last two form one character, n starts at 255, finds a continuation byte
  // there and drops to 254, leaving that character out whole.
  size_t n = std::min(s.size(), kMaxString);
  // Never split a UTF-8 sequence: back off over continuation bytes.
  if (n < s.size())
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
  Put(Tag::String);
  writer_.Str(s.substr(0, n));
}

void NetStream::SendNext(const NetValue& v) {
  // A std::string converts both to string_view and to NetValue, so the call would be ambiguous
  // without this branch.
  std::visit([&](const auto& x) {
    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>)
      SendNext(std::string_view(x));
    else
      SendNext(x);
  }, v);
}

std::optional<std::vector<NetValue>> NetStream::Values(std::span<const uint8_t> written) {
  NetStream s(written);
  std::vector<NetValue> out;
  // Size minus bytes left is the index of the next tag: two floats take 10 bytes, and with 5 left
  // the second tag is at index 5.
  while (s.ok() && !s.atEnd()) {
    // The tag decides which read follows; the read checks the tag again.
    switch (static_cast<Tag>(written[written.size() - s.reader_.left()])) {
      case Tag::Float: out.emplace_back(s.ReceiveFloat()); break;
      case Tag::Int: out.emplace_back(s.ReceiveInt()); break;
      case Tag::Bool: out.emplace_back(s.ReceiveBool()); break;
      case Tag::Vec3: out.emplace_back(s.ReceiveVec3()); break;
      case Tag::Quat: out.emplace_back(s.ReceiveQuat()); break;
      case Tag::String: out.emplace_back(s.ReceiveString()); break;
      default: return std::nullopt;
    }
  }
  // Catches a last value that was cut short; the values read before it are dropped too.
  if (!s.ok()) return std::nullopt;
  return out;
}

// Consumes the tag byte, so the caller continues at the payload. On a writing stream it fails
// without reading.
bool NetStream::Expect(Tag t) {
  if (!reading_ || reader_.U8() != static_cast<uint8_t>(t)) reader_.Fail();
  return reader_.ok();
}

float NetStream::ReceiveFloat() { return Expect(Tag::Float) ? reader_.F32() : 0.0f; }
int32_t NetStream::ReceiveInt() { return Expect(Tag::Int) ? std::bit_cast<int32_t>(reader_.U32()) : 0; }
bool NetStream::ReceiveBool() {
  if (!Expect(Tag::Bool)) return false;
  const uint8_t v = reader_.U8();
  if (v > 1) reader_.Fail();
  return v == 1;
}
Vec3 NetStream::ReceiveVec3() {
  if (!Expect(Tag::Vec3)) return {};
  Vec3 v;
  v.x = reader_.F32();
  v.y = reader_.F32();
  v.z = reader_.F32();
  // A vector cut short gives the default, not a mix of read and missing components.
  return reader_.ok() ? v : Vec3{};
}
Quat NetStream::ReceiveQuat() {
  if (!Expect(Tag::Quat)) return Quat::Identity();
  Quat q;
  q.x = reader_.F32();
  q.y = reader_.F32();
  q.z = reader_.F32();
  q.w = reader_.F32();
  return reader_.ok() ? q : Quat::Identity();
}
std::string NetStream::ReceiveString() {
  return Expect(Tag::String) ? reader_.Str(kMaxString, wire::TextKind::Utf8) : std::string{};
}

}  // namespace dw
