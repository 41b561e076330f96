#pragma once
// One client connection to a room service: an ENet host of one peer, the messages that arrive
// decoded (malformed ones dropped and counted), and sending. The game's network client, the
// tests and the load generator all speak through it.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/net/wire/Messages.h"
#include "platform/net/wire/WireHost.h"

namespace dw::wire {

struct ConnectionEvent {
  enum class Kind { Connected, Disconnected, Message } kind = Kind::Message;
  const Message* message = nullptr;  // for Message, valid during the callback
  std::span<const uint8_t> bytes;    // the packet as it arrived
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Starts connecting; Connected or Disconnected follows from Poll. Empty on success, else
  // why it could not even start (an unknown host name, no socket).
  std::string Open(const std::string& host, uint16_t port, uint32_t timeoutMs = kDefaultPeerTimeoutMs);
  // Waits up to waitMs for traffic, then hands every event to `on`.
  void Poll(uint32_t waitMs, const std::function<void(const ConnectionEvent&)>& on);
  // Polite disconnect: the server hears of it at once. Ends the connection for good.
  void Close();
  // Drops everything without a word, as a crashed client would.
  void Abandon();

  bool open() const { return host_ != nullptr; }
  bool connected() const { return connected_; }
  void Send(const Message& m);
  void SendBytes(uint8_t channel, std::span<const uint8_t> bytes);
  // What was sent goes out with the next Poll, or now.
  void Flush();
  uint64_t malformed() const { return malformed_; }
  // Everything that arrived so far: UDP payload bytes (ENet's headers included) and datagrams.
  uint64_t receivedBytes() const;
  uint64_t receivedDatagrams() const;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  uint32_t timeoutMs_ = kDefaultPeerTimeoutMs;
  uint64_t malformed_ = 0;
};

}  // namespace dw::wire
