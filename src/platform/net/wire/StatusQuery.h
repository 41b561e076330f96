#pragma once
// The status query a fleet's health checks and scripts send straight to the server's UDP port,
// beside ENet on the same socket. It needs no connection, so the answer is never larger than
// the question: a short request gets no answer at all, and nobody can use the server to
// amplify traffic towards a forged address.
//
//   request:  "DWSTATUS" | padding up to kStatusRequestBytes
//   answer:   "DWSTATUS" | draining (1) | rooms (2) | players (2) | protocol (2) | server version (string)
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dw::wire {

inline constexpr size_t kStatusRequestBytes = 64;
inline constexpr uint16_t kProtocolVersion = 1;

struct ServerStatus {
  bool draining = false;
  uint16_t rooms = 0;
  uint16_t players = 0;
  uint16_t protocol = kProtocolVersion;
  std::string version;
  bool operator==(const ServerStatus&) const = default;
};

std::vector<uint8_t> StatusRequest();
bool IsStatusRequest(std::span<const uint8_t> datagram);
// The answer to a request of requestBytes; empty when it would not fit.
std::vector<uint8_t> StatusAnswer(const ServerStatus& s, size_t requestBytes);
std::optional<ServerStatus> ParseStatusAnswer(std::span<const uint8_t> datagram);

}  // namespace dw::wire
