/*
 * Builds and reads the status exchange as plain datagrams: both directions open with the same
 * eight bytes, and StatusAnswer and ParseStatusAnswer must keep the same field order and version
 * cap.
 */
#include "platform/net/wire/StatusQuery.h"

#include <algorithm>
#include <cstring>

#include "platform/net/wire/WireCodec.h"

namespace dw::wire {

namespace {
constexpr char kMagic[8] = {'D', 'W', 'S', 'T', 'A', 'T', 'U', 'S'};
constexpr size_t kMaxVersionText = 32;

bool HasMagic(std::span<const uint8_t> d) { return d.size() >= sizeof kMagic && std::memcmp(d.data(), kMagic, sizeof kMagic) == 0; }
}  // namespace

std::vector<uint8_t> StatusRequest() {
  std::vector<uint8_t> b(kStatusRequestBytes, 0);
  std::memcpy(b.data(), kMagic, sizeof kMagic);
  return b;
}

bool IsStatusRequest(std::span<const uint8_t> d) { return HasMagic(d); }

std::vector<uint8_t> StatusAnswer(const ServerStatus& s, size_t requestBytes) {
  WireWriter w;
  for (char c : kMagic) w.U8(static_cast<uint8_t>(c));
  w.U8(s.draining ? 1 : 0);
  w.U16(s.rooms);
  w.U16(s.players);
  w.U16(s.protocol);
  w.Str(std::string_view(s.version).substr(0, kMaxVersionText));
  // The longest answer is 8 + 1 + 6 + 1 + 32 = 48 bytes, so it fits even the shortest request that
  // is answered, 64 bytes.
  if (requestBytes < kStatusRequestBytes || w.bytes().size() > requestBytes) return {};
  return std::move(w.bytes());
}

std::optional<ServerStatus> ParseStatusAnswer(std::span<const uint8_t> d) {
  if (!HasMagic(d)) return std::nullopt;
  WireReader r(d.subspan(sizeof kMagic));
  ServerStatus s;
  const uint8_t drain = r.U8();
  if (drain > 1) r.Fail();
  s.draining = drain == 1;
  s.rooms = r.U16();
  s.players = r.U16();
  s.protocol = r.U16();
  s.version = r.Str(kMaxVersionText, TextKind::Printable);
  // Leftover bytes are refused too: a 64-byte request echoed back reads as zeros for 16 bytes and
  // still has 48 left.
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return s;
}

}  // namespace dw::wire
