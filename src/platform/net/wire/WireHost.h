#pragma once
// What the client and the server share about ENet: one initialisation per process, the
// limits every host runs with, the peer timeouts, and sending one message.
#include <enet/enet.h>

#include <cstdint>
#include <span>

#include "platform/net/wire/Messages.h"

namespace dw::wire {

// ENet's defaults let a peer queue 32 MB; nothing we send comes near that, so a host refuses
// far less. The largest message is a full room list (256 rooms of up to 68 bytes).
inline constexpr size_t kMaxPacketBytes = 64 * 1024;
inline constexpr size_t kMaxWaitingBytes = 256 * 1024;
// A silent peer is dropped within this long (ENet's default needs about five seconds): pings
// go out every quarter second, and an unacknowledged one past the limit ends the peer.
inline constexpr uint32_t kDefaultPeerTimeoutMs = 1500;
inline constexpr uint32_t kPingIntervalMs = 250;

// enet_initialize once for the whole process; false if the platform's sockets would not start.
bool InitEnet();

// A host with our channel count and lowered limits; address null for a client.
ENetHost* CreateHost(const ENetAddress* address, size_t peers);
void TunePeer(ENetPeer* peer, uint32_t timeoutMs);

// Sends on the message's own channel (reliable for control, unreliable for streams).
void Send(ENetPeer* peer, const Message& m);
void SendBytes(ENetPeer* peer, uint8_t channel, std::span<const uint8_t> bytes);

}  // namespace dw::wire
