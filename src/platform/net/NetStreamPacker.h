#pragma once
// How a view's stream travels: quantised, packed, and against the message before it. The view
// writes typed values (NetStream); the packer turns each message into far fewer bytes for the
// wire and the unpacker on every other device turns them back into the same typed values.
//
//   seq (1) | kind (1) | key:   count, then each value as tag + quantised value
//                      | delta: a bit per value (set: changed), then each changed value's change
//
// Quantised: floats to 1/1024, vectors to 1 mm a component (positions within the world's
// 4096 m, velocities), rotations as the three smallest components of 10 bits and which one was
// left out (4 bytes), whole numbers and quantised changes as zigzag varints; a bool that changed
// has flipped and costs no bytes, an unchanged string (the player's name) costs none.
//
// A delta holds against the message just before it (seq − 1). The stream is unreliable, so
// there is no acknowledged baseline to lean on: every tenth message is a key, and a device that
// missed a message ignores deltas until the next key (half a second at 20 Hz, which the copies'
// prediction covers). A value too large to quantise, or a change of the message's shape, makes
// a key.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/net/NetStream.h"

namespace dw {

class NetStreamUnpacker {
 public:
  // The written form back, or nothing: malformed, or a delta whose base this device missed.
  std::optional<std::vector<uint8_t>> Unpack(std::span<const uint8_t> packed);

 private:
  friend class NetStreamPacker;
  bool have_ = false;
  uint8_t seq_ = 0;
  std::vector<NetValue> last_;
};

class NetStreamPacker {
 public:
  static constexpr int kKeyEvery = 10;  // messages

  // The wire form of one written message; empty when the bytes are not a written stream.
  std::vector<uint8_t> Pack(std::span<const uint8_t> written);

 private:
  uint8_t seq_ = 0;
  int sinceKey_ = kKeyEvery;  // the first message is a key
  // The receivers' side, fed every message sent: the base of the next delta is exactly what
  // they rebuilt, rounding and all, so the two never drift apart.
  NetStreamUnpacker mirror_;
};

}  // namespace dw
