#pragma once
// The standalone lobby: a room list with Connect buttons and four track buttons that create a
// room the service names, with fixed English labels, in the game version "0.1" (so it never
// sees the garage's rooms, nor they its). Joining or creating loads "derbytrack" + `track`
// through the room service; joiners follow the master's scene.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/net/RoomClient.h"

namespace dw {

class Gui;

class quarnConnect : public Behaviour, public RoomCallbacks {
 public:
  static constexpr const char* kGameVersion = "0.1";

  int window = 0;  // 0 room list, 1 track choice
  int track = 1;
  Vec2 scrollPosition;

  void Awake() override;
  void Start() override;
  void OnGUI() override;
  void OnJoinedRoom() override;
  void OnRoomRefused(wire::MsgType request, wire::RefuseReason reason) override;

  static void Reflect(auto& t) {
    t.field("window", &quarnConnect::window).field("track", &quarnConnect::track).field("scrollPosition", &quarnConnect::scrollPosition);
  }

 private:
  void RoomList(Gui& gui, RoomClient& net);
  void TrackChoice(Gui& gui, RoomClient& net);
  bool loggedInLobby_ = false;
};

}  // namespace dw
