#pragma once
// The room service as the game sees it: connect with a game version string, the lobby's room
// list, create and join rooms, the room's scene kept in step, networked objects and their
// streams. A world system: it pumps the network at the start of every frame on the wall clock,
// so a paused game (time scale 0) keeps its connection, and the room stays joined across scene
// loads because the world, not a scene, owns it.
//
// With no address in the settings it starts the room service on a thread of this process,
// bound to 127.0.0.1 on any free port, and connects there.
//
// Components hear of room events by implementing RoomCallbacks; every live one is told.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/WorldSystem.h"
#include "platform/core/Math.h"
#include "platform/net/NetSettings.h"
#include "platform/net/NetViews.h"
#include "platform/net/wire/Messages.h"

namespace dw {

class World;
class GameObject;
namespace wire {
class Connection;
struct ConnectionEvent;
}  // namespace wire
namespace server {
class RoomServerThread;
}

enum class ClientState {
  Disconnected,
  Connecting,
  EnteringLobby,  // connected, waiting for the lobby
  InLobby,
  Joining,        // a create or join is on its way
  InRoom,
  WaitingToRetry,  // a connect failed; the next one waits for the back-off
};
const char* ClientStateName(ClientState s);

class RoomCallbacks {
 public:
  virtual ~RoomCallbacks() = default;
  virtual void OnJoinedRoom() {}
  // A create or join the server turned down; the client is back in the lobby.
  virtual void OnRoomRefused(wire::MsgType /*request*/, wire::RefuseReason /*reason*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnRemoteSpawn(const wire::Spawned&) {}
  virtual void OnRemoteDespawn(uint32_t /*viewId*/) {}
  virtual void OnStream(uint32_t /*viewId*/, std::span<const uint8_t> /*data*/) {}
};

struct JoinedRoom {
  std::string name;
  int slot = -1;
  int masterSlot = -1;
  uint8_t slots = 0;  // bit s set while slot s holds a player
  std::string scene;  // the room's scene, set by its master
};

class RoomClient : public WorldSystem {
 public:
  using Clock = std::function<double()>;  // seconds

  explicit RoomClient(World& world);
  ~RoomClient() override;
  int order() const override { return -200; }
  void PollInput() override;
  void EndFrame() override;

  // Read when a connection starts: later changes wait for the next connect.
  NetSettings settings;
  // The templates a networked instantiate may name, for the service this client starts itself.
  std::vector<std::string> spawnTemplates;
  // For tests: what "now" is for the back-off.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // For headless runs and system tests: every this many seconds (unscaled), at the end of the
  // frame, one line with the wall-clock time and every view's id, role and position, and a
  // line when a copy goes.
  // 0: no such lines.
  float logViewsEvery = 0;  // s

  // Joining clients follow the scene the room's master loads.
  bool automaticallySyncScene = false;

  // Connects and enters the lobby of this version. Nothing happens while a connect is under
  // way or already made, nor before the back-off after a failure has passed.
  void ConnectUsingSettings(std::string_view gameVersion);
  void Disconnect();
  bool connected() const;
  ClientState state() const { return state_; }
  const char* stateName() const { return ClientStateName(state_); }
  bool insideLobby() const { return state_ == ClientState::InLobby; }
  const std::vector<wire::RoomInfo>& roomList() const { return rooms_; }
  int connectAttempts() const { return attempts_; }

  // False, sending nothing, when not in the lobby or the name does not fit the wire.
  bool CreateRoom(const std::string& name, int maxPlayers);
  bool JoinRoom(const std::string& name);
  void LeaveRoom();

  bool inRoom() const { return state_ == ClientState::InRoom; }
  const JoinedRoom& room() const { return room_; }
  bool isMaster() const { return inRoom() && room_.slot == room_.masterSlot; }

  // Loads a scene here and, from the master, for the whole room. A joiner with automatic
  // synchronisation on goes to the room's scene instead (or waits for the master to set one).
  void LoadLevel(const std::string& scene);

  // This player's networked object: the template made here, its view owned by this device and
  // given its id before the object wakes, and announced to the room, where every other device
  // makes a copy. Null, making nothing, outside a room.
  GameObject* InstantiateNetworked(const std::string& templateName, Vec3 position, Quat rotation);
  // The room's networked objects as this device holds them (routing, queueing, what was dropped).
  const NetViews& views() const { return views_; }

  // The messages underneath. Ids come from this player's block; the server confirms a spawn by
  // sending it back (OnRemoteSpawn with this player's slot as the owner).
  uint32_t AllocateViewId();
  void Instantiate(uint32_t viewId, const std::string& templateName, wire::Vec3f position, wire::Quatf rotation);
  void DestroyView(uint32_t viewId);
  void SendStream(uint32_t viewId, std::span<const uint8_t> data);

  // The port of the service this client started itself; 0 when it uses another.
  uint16_t embeddedPort() const;

 private:
  void OnEvent(const wire::ConnectionEvent& e);
  void OnMessage(const wire::Message& m);
  void Lost();
  void Follow(const std::string& scene);
  void ExchangeStreams();
  void LogViews();
  template <class F>
  void Tell(F f);

  World& world_;
  Clock clock_;
  std::unique_ptr<wire::Connection> conn_;
  std::unique_ptr<server::RoomServerThread> embedded_;
  ClientState state_ = ClientState::Disconnected;
  std::string version_;
  std::vector<wire::RoomInfo> rooms_;
  JoinedRoom room_;
  std::string followed_;  // the room scene this client last set off loading
  uint32_t nextView_ = 0;
  NetViews views_;
  double nextStream_ = 0;  // s, unscaled: when the owned views write their next messages
  double nextViewLog_ = 0;  // s, unscaled
  double pacedStart_ = -1;  // ms, wall clock: when unscaled time 0 was, for a run paced to it
  int attempts_ = 0;
  double retryAt_ = 0;
  double backoff_ = 0;
};

}  // namespace dw
