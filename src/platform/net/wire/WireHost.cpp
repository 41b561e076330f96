#include "platform/net/wire/WireHost.h"

#include <mutex>

namespace dw::wire {

bool InitEnet() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = enet_initialize() == 0; });
  return ok;
}

ENetHost* CreateHost(const ENetAddress* address, size_t peers) {
  if (!InitEnet()) return nullptr;
  ENetHost* host = enet_host_create(address, peers, kChannelCount, 0, 0);
  if (!host) return nullptr;
  host->maximumPacketSize = kMaxPacketBytes;
  host->maximumWaitingData = kMaxWaitingBytes;
  return host;
}

void TunePeer(ENetPeer* peer, uint32_t timeoutMs) {
  enet_peer_ping_interval(peer, kPingIntervalMs);
  // The limit counts round-trip timeouts; minimum and maximum bound the time, and the maximum
  // is the one a dead peer runs into.
  enet_peer_timeout(peer, 8, timeoutMs / 2, timeoutMs);
}

void SendBytes(ENetPeer* peer, uint8_t channel, std::span<const uint8_t> bytes) {
  const enet_uint32 flags = channel == kChannelControl ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
  if (p && enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
}

void Send(ENetPeer* peer, const Message& m) { SendBytes(peer, ChannelOf(TypeOf(m)), Encode(m)); }

}  // namespace dw::wire
