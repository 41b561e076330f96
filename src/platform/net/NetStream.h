#pragma once
// One exchange of a networked object's state: the owner writes values one after another, every
// copy reads them back in the same order and types. Each value travels behind a one-byte type
// tag, so a reader that asks for another type than was written fails instead of reading
// garbage; a failed read leaves the stream failed for good (check ok() once at the end).
// Floats must be finite, bools 0 or 1, strings valid UTF-8 within the stream's cap.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Math.h"
#include "platform/net/wire/WireCodec.h"

namespace dw {

// One value of a stream, of any of its types.
using NetValue = std::variant<float, int32_t, bool, Vec3, Quat, std::string>;

class NetStream {
 public:
  // A stream to write, on the device that owns the object.
  NetStream() = default;
  // A stream to read what an owner wrote.
  explicit NetStream(std::span<const uint8_t> received) : reading_(true), reader_(received) {}

  bool isWriting() const { return !reading_; }

  void SendNext(float v);
  void SendNext(int32_t v);
  void SendNext(bool v);
  void SendNext(Vec3 v);
  void SendNext(Quat q);
  void SendNext(std::string_view s);  // at most 255 bytes; longer is cut at a character edge
  void SendNext(const NetValue& v);

  float ReceiveFloat();
  int32_t ReceiveInt();
  bool ReceiveBool();
  Vec3 ReceiveVec3();
  Quat ReceiveQuat();
  std::string ReceiveString();

  // Reading: every value so far was there, of its type and valid.
  bool ok() const { return reader_.ok(); }
  bool atEnd() const { return reader_.atEnd(); }
  const std::vector<uint8_t>& bytes() { return writer_.bytes(); }

  // What a written stream holds, value by value; nothing when the bytes are not one.
  static std::optional<std::vector<NetValue>> Values(std::span<const uint8_t> written);

 private:
  enum class Tag : uint8_t { Float = 1, Int, Bool, Vec3, Quat, String };
  void Put(Tag t) { writer_.U8(static_cast<uint8_t>(t)); }
  bool Expect(Tag t);

  bool reading_ = false;
  wire::WireWriter writer_;
  wire::WireReader reader_{std::span<const uint8_t>{}};
};

}  // namespace dw
