#pragma once
// The room service: lobbies per game version string, rooms of at most five players with a
// master, player slots, the room's scene, networked objects and their streams. One thread
// services one ENet host; rooms never span processes, so more players means more servers.
//
// The owner of everything a message asks for is the ENet peer it arrived from. A peer that
// keeps sending malformed messages is disconnected; every malformed message is counted.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/net/wire/Messages.h"
#include "platform/net/wire/StatusQuery.h"
#include "platform/net/wire/WireHost.h"

namespace dw::server {

struct RoomServerConfig {
  std::string bindAddress = "0.0.0.0";  // "127.0.0.1" keeps it on this machine
  uint16_t port = 0;                    // 0: any free port (read it back with port())
  size_t maxPeers = 1100;               // ENet peer slots: 200 rooms of 5 and a lobby's worth
  uint32_t peerTimeoutMs = wire::kDefaultPeerTimeoutMs;
  int malformedLimit = 8;               // malformed messages a peer may send before it is dropped
  std::vector<std::string> spawnTemplates;  // what a networked instantiate may name
  std::string version = "dentworks-server";
  // One line per room event (created, joined, left, master, scene, removed) and per dropped peer.
  std::function<void(std::string_view)> log;
};

struct RoomServerStats {
  std::atomic<uint64_t> malformed{0};
  std::array<std::atomic<uint64_t>, static_cast<size_t>(wire::DecodeError::Count)> malformedBy{};
  std::atomic<uint64_t> refused{0};
  std::atomic<uint64_t> droppedStreams{0};  // streams for views the sender does not own
  std::atomic<uint64_t> relayed{0};         // stream copies sent on to other players
  std::atomic<uint64_t> abusersDropped{0};
  std::atomic<uint32_t> rooms{0};
  std::atomic<uint32_t> players{0};  // peers inside rooms
  std::atomic<uint32_t> peers{0};
};

class RoomServer {
 public:
  explicit RoomServer(RoomServerConfig config);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // Binds the socket. Empty on success, else why not.
  std::string Start();
  uint16_t port() const { return port_; }

  // Waits up to timeoutMs for traffic, then handles everything that arrived.
  void Poll(uint32_t timeoutMs);

  // No new rooms from now on; the rooms there are play on. drained() once the last is gone.
  void BeginDrain();
  bool draining() const { return draining_; }
  bool drained() const { return draining_ && stats_.rooms == 0; }

  const RoomServerStats& stats() const { return stats_; }
  wire::ServerStatus status() const;

 private:
  struct Room;
  struct Peer {
    ENetPeer* enet = nullptr;
    uint32_t id = 0;
    bool hello = false;
    std::string lobby;  // the version string it said hello with
    Room* room = nullptr;
    int slot = -1;
    int malformed = 0;
  };
  struct View {
    uint32_t id = 0;
    int ownerSlot = 0;
    std::string templateName;
    wire::Vec3f position;
    wire::Quatf rotation;
  };
  struct Room {
    std::string lobby, name;
    std::array<Peer*, wire::kMaxPlayers> slots{};
    std::vector<Peer*> joinOrder;  // the master is handed to the earliest joiner left
    Peer* master = nullptr;
    uint8_t maxPlayers = wire::kMaxPlayers;
    std::string scene;
    std::vector<View> views;
    int count() const { return static_cast<int>(joinOrder.size()); }
    uint8_t slotMask() const;
  };

  friend int InterceptStatus(ENetHost* host, ENetEvent* event);
  bool AnswerStatus();

  void OnConnect(ENetPeer* p);
  void OnDisconnect(ENetPeer* p);
  void DropSilentPeers();
  void OnReceive(ENetPeer* p, uint8_t channel, std::span<const uint8_t> bytes);
  void Malformed(Peer& peer, wire::DecodeError e);
  void Refuse(Peer& peer, wire::MsgType request, wire::RefuseReason reason);

  void Handle(Peer& peer, const wire::Hello& m);
  void Handle(Peer& peer, const wire::CreateRoom& m);
  void Handle(Peer& peer, const wire::JoinRoom& m);
  void Handle(Peer& peer, const wire::LeaveRoom& m);
  void Handle(Peer& peer, const wire::SetScene& m);
  void Handle(Peer& peer, const wire::Instantiate& m);
  void Handle(Peer& peer, const wire::DestroyView& m);
  void HandleStream(Peer& peer, const wire::Stream& m, std::span<const uint8_t> bytes);
  template <class M>
  void Handle(Peer& peer, const M&);  // a server-bound decoder never yields the others

  Room* FindRoom(const std::string& lobby, const std::string& name);
  void Enter(Peer& peer, Room& room);
  void Leave(Peer& peer);
  void SendToRoom(Room& room, const wire::Message& m, const Peer* except = nullptr);
  size_t SendToPeers(const std::vector<Peer*>& peers, const Peer* except, uint8_t channel, std::span<const uint8_t> bytes);
  void SendRoomList(Peer& peer);
  void FlushRoomLists();
  void Count();
  void Say(const std::string& line) const;

  RoomServerConfig config_;
  ENetHost* host_ = nullptr;
  uint16_t port_ = 0;
  bool draining_ = false;
  uint32_t nextPeerId_ = 1;
  std::unordered_map<ENetPeer*, std::unique_ptr<Peer>> peers_;
  std::vector<std::unique_ptr<Room>> rooms_;  // every lobby's, in the order they were made
  std::unordered_set<std::string> dirtyLobbies_;
  std::unordered_set<std::string> allowed_;
  std::mt19937 rng_{std::random_device{}()};
  RoomServerStats stats_;
};

// A server on a thread of its own: the game's embedded service and the tests' servers.
class RoomServerThread {
 public:
  explicit RoomServerThread(RoomServerConfig config);
  ~RoomServerThread();
  // Empty on success; the port is bound before this returns.
  std::string Start();
  void Stop();
  // As SIGTERM does for the dedicated server; taken up by the server's thread.
  void Drain() { drain_ = true; }
  bool drained() const { return drained_; }
  uint16_t port() const { return server_.port(); }
  const RoomServerStats& stats() const { return server_.stats(); }

 private:
  RoomServer server_;
  std::atomic<bool> stop_{false}, drain_{false}, drained_{false};
  std::thread thread_;
};

// The car templates named by a car catalogue file ({"cars": [{"template": NAME, ...}, ...]}),
// for the allow-list. Empty error on success.
std::string ReadSpawnTemplates(const std::string& path, std::vector<std::string>& out);

}  // namespace dw::server
