/*
 * Turns numbers, strings and byte arrays into a flat byte sequence and back. Numbers go low byte
 * first, and strings and arrays carry one length byte, so writer and reader must make matching
 * calls in the same order. On the reading side the fixed-size and counted reads go through Take,
 * which checks the room left, while the callers move the position. Text is checked only when read;
 * the writer sends it as given.
 */
#include "platform/net/wire/WireCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace dw::wire {

bool ValidText(std::string_view s, TextKind kind) {
  switch (kind) {
    case TextKind::Identifier:
      for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-'))
          return false;
      return true;
    case TextKind::Printable:
      for (char c : s)
        if (c < 0x20 || c > 0x7e) return false;
      return true;
    case TextKind::Utf8:
      break;
  }
  // UTF-8 by its definition: no overlong forms, no surrogates, nothing past U+10FFFF.
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7f) return false;
      ++i;
      continue;
    }
    size_t n = 0;
    uint32_t cp = 0, min = 0;
    if ((b & 0xE0) == 0xC0) n = 1, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) n = 2, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 3, cp = b & 0x07, min = 0x10000;
    else return false;
    // i + n is the index of the sequence's last byte, so the loop below stays inside s.
    if (i + n >= s.size()) return false;  // the sequence is cut off
    for (size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, which
      // passes the three-byte minimum of 0x800.
      cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum catches overlong forms, such as C0 80 for zero; the last range refuses the
    // control characters 0x80 to 0x9F.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0)) return false;
    i += n + 1;
  }
  return true;
}

void WireWriter::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}

void WireWriter::U32(uint32_t v) {
  U16(static_cast<uint16_t>(v));
  U16(static_cast<uint16_t>(v >> 16));
}

void WireWriter::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

// Past 255 bytes the rest is cut, so the framing stays right; the reader then refuses what
// no longer passes its checks.
void WireWriter::Str(std::string_view s) {
  const size_t n = std::min<size_t>(s.size(), 255);
  U8(static_cast<uint8_t>(n));
  bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

void WireWriter::Bytes(std::span<const uint8_t> b) {
  const size_t n = std::min<size_t>(b.size(), 255);
  U8(static_cast<uint8_t>(n));
  bytes_.insert(bytes_.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

bool WireReader::Take(size_t n) {
  // Comparing with left() avoids a sum that could wrap. A failed reader refuses even n = 0, so Str
  // and Bytes fail when their length byte was missing.
  if (!ok_ || n > left()) {
    ok_ = false;
    return false;
  }
  return true;
}

uint8_t WireReader::U8() { return Take(1) ? bytes_[pos_++] : 0; }

uint16_t WireReader::U16() {
  if (!Take(2)) return 0;
  const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

uint32_t WireReader::U32() {
  const uint32_t lo = U16();
  // Two statements fix the order of the reads; inside one expression either half could be read
  // first. If this half is missing, the low half is still returned, so the value means nothing
  // until ok() is checked.
  const uint32_t hi = U16();
  return lo | (hi << 16);
}

float WireReader::F32() {
  const float v = std::bit_cast<float>(U32());
  if (!std::isfinite(v)) {
    Fail();
    return 0;
  }
  return v;
}

std::string WireReader::Str(size_t cap, TextKind kind) {
  const size_t n = U8();
  // The cap counts bytes, not characters. An empty string passes here and in ValidText.
  if (n > cap || !Take(n)) {
    Fail();
    return {};
  }
  std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
  pos_ += n;
  if (!ValidText(s, kind)) {
    Fail();
    return {};
  }
  return s;
}

std::vector<uint8_t> WireReader::Bytes(size_t cap) {
  const size_t n = U8();
  if (n > cap || !Take(n)) {
    Fail();
    return {};
  }
  // The copy lets the result outlive the buffer being read.
  std::vector<uint8_t> b(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
  pos_ += n;
  return b;
}

}  // namespace dw::wire
