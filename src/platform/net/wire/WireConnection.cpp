/*
 * Runs one ENet client host with a single peer through its life. Open only starts the attempt;
 * Poll drives ENet, turns its events into callbacks and sets connected_, without which the send
 * calls do nothing. Close and Abandon both end with host and peer cleared, after which Open can
 * start again.
 */
#include "platform/net/wire/WireConnection.h"

namespace dw::wire {

Connection::~Connection() { Abandon(); }

std::string Connection::Open(const std::string& host, uint16_t port, uint32_t timeoutMs) {
  Abandon();
  ENetAddress address{};
  // Must come before the host lookup, which needs the platform's sockets started.
  if (!InitEnet()) return "ENet would not initialise";
  if (enet_address_set_host(&address, host.c_str()) != 0) return "unknown host \"" + host + "\"";
  address.port = port;
  host_ = CreateHost(nullptr, 1);
  if (!host_) return "no socket for a connection";
  peer_ = enet_host_connect(host_, &address, kChannelCount, 0);
  if (!peer_) {
    Abandon();
    return "no peer for a connection";
  }
  timeoutMs_ = timeoutMs;
  TunePeer(peer_, timeoutMs);
  return {};
}

void Connection::Poll(uint32_t waitMs, const std::function<void(const ConnectionEvent&)>& on) {
  if (!host_) return;
  ENetEvent ev;
  // Only this first call waits; the later ones pass 0 and just drain what is ready.
  int r = enet_host_service(host_, &ev, waitMs);
  while (r > 0 && host_) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        connected_ = true;
        TunePeer(peer_, timeoutMs_);
        on({ConnectionEvent::Kind::Connected, nullptr, {}});
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        // The peer is gone (refused, timed out or closed by the server); so is this host.
        connected_ = false;
        peer_ = nullptr;
        enet_host_destroy(host_);
        host_ = nullptr;
        // The state is cleared before the callback, so open() is already false there and the
        // callback may call Open; returning at once leaves a new host for the next Poll.
        on({ConnectionEvent::Kind::Disconnected, nullptr, {}});
        return;
      case ENET_EVENT_TYPE_RECEIVE: {
        std::span<const uint8_t> bytes(ev.packet->data, ev.packet->dataLength);
        Decoded d = Decode(bytes, Side::Client);
        // A message that decodes but came on another channel than its type's counts as malformed
        // too.
        if (d.message && ChannelOf(TypeOf(*d.message)) == ev.channelID)
          on({ConnectionEvent::Kind::Message, &*d.message, bytes});
        else
          ++malformed_;
        // ENet hands over the packet with the event, so it is freed here, after the callback that
        // views its bytes, even if that callback closed the connection.
        enet_packet_destroy(ev.packet);
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
    // The callback may have called Close or Abandon, which destroys the host.
    if (!host_) return;
    r = enet_host_service(host_, &ev, 0);
  }
}

void Connection::Close() {
  if (peer_ && connected_) {
    enet_peer_disconnect(peer_, 0);
    // A moment for the disconnect to leave; the server treats a lost one as a timeout.
    ENetEvent ev;
    // Ten rounds of 5 ms keep the wait to about 50 ms; packets arriving meanwhile are freed
    // unread.
    for (int i = 0; i < 10; ++i) {
      const int r = enet_host_service(host_, &ev, 5);
      if (r < 0 || (r > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT)) break;
      if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
  }
  Abandon();
}

void Connection::Abandon() {
  // The peer lives in the host's memory, so it is reset before the host goes. The null checks make
  // repeated calls harmless.
  if (peer_) enet_peer_reset(peer_);
  peer_ = nullptr;
  connected_ = false;
  if (host_) enet_host_destroy(host_);
  host_ = nullptr;
}

void Connection::Send(const Message& m) {
  if (peer_ && connected_) wire::Send(peer_, m);
}

void Connection::SendBytes(uint8_t channel, std::span<const uint8_t> bytes) {
  if (peer_ && connected_) wire::SendBytes(peer_, channel, bytes);
}

void Connection::Flush() {
  if (host_) enet_host_flush(host_);
}

// ENet keeps these counts per host, so they fall to 0 when the host is destroyed, whereas
// malformed_ carries on across Open.
uint64_t Connection::receivedBytes() const { return host_ ? host_->totalReceivedData : 0; }
uint64_t Connection::receivedDatagrams() const { return host_ ? host_->totalReceivedPackets : 0; }

}  // namespace dw::wire
