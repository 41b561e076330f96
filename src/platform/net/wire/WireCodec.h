#pragma once
// Bounded reading and writing of the room service's bytes. Every read checks what is left,
// every string and array has a cap given by the caller, and a failed read leaves the reader
// failed for good, so a decoder checks once at the end instead of after every field.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dw::wire {

// What a string from the wire may hold. Names that become file or scene lookups are kept to
// a plain identifier alphabet so no path or pattern can travel inside them.
enum class TextKind {
  Identifier,  // [A-Za-z0-9_.-], used for scene and template names
  Printable,   // printable ASCII, used for version strings
  Utf8,        // valid UTF-8 without control characters, used for room names
};

bool ValidText(std::string_view s, TextKind kind);

class WireWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void F32(float v);
  // Length byte then the bytes; the caller keeps s within its cap.
  void Str(std::string_view s);
  void Bytes(std::span<const uint8_t> b);  // length byte then the bytes

  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class WireReader {
 public:
  explicit WireReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  // A finite float; NaN and infinities fail the reader.
  float F32();
  // A string of at most `cap` bytes that passes ValidText.
  std::string Str(size_t cap, TextKind kind);
  std::vector<uint8_t> Bytes(size_t cap);
  // An enumeration value below `count`.
  template <class E>
  E Enum(uint8_t count) {
    const uint8_t v = U8();
    if (v >= count) Fail();
    return static_cast<E>(ok_ ? v : 0);
  }
  void Fail() { ok_ = false; }

  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == bytes_.size(); }
  size_t left() const { return bytes_.size() - pos_; }

 private:
  bool Take(size_t n);
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace dw::wire
