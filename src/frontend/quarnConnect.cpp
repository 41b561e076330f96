#include "frontend/quarnConnect.h"

#include <algorithm>

#include "game/CarCatalogue.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/gui/AutoResize.h"
#include "platform/gui/Gui.h"

namespace dw {

DW_COMPONENT(quarnConnect)

void quarnConnect::Awake() { world().service<RoomClient>().automaticallySyncScene = true; }

void quarnConnect::Start() {
  RoomClient& net = world().service<RoomClient>();
  // A service this game starts itself allows the catalogue's cars, as a dedicated one does.
  if (net.spawnTemplates.empty()) net.spawnTemplates = world().service<CarCatalogue>().TemplateNames();
  net.ConnectUsingSettings(kGameVersion);
}

void quarnConnect::OnGUI() {
  Gui& gui = Gui::Of(*this);
  AutoResize(gui, 480, 320);
  RoomClient& net = world().service<RoomClient>();
  // A connect that failed is tried again once its back-off has passed; the screen would
  // otherwise wait for ever.
  if (!net.connected()) net.ConnectUsingSettings(kGameVersion);
  gui.LayoutLabel(net.stateName());
  const bool inLobby = net.insideLobby();
  if (inLobby != loggedInLobby_) {
    loggedInLobby_ = inLobby;
    if (inLobby) Log::Info("Inside a Lobby");
  }
  if (!inLobby) return;
  if (window == 0)
    RoomList(gui, net);
  else if (window == 1)
    TrackChoice(gui, net);
}

void quarnConnect::RoomList(Gui& gui, RoomClient& net) {
  if (gui.Button({10, 129, 120, 40}, "Create Room")) {
    window = 1;
    return;
  }
  const auto& rooms = net.roomList();
  // Grows with its rows, as the garage's list does, so no room is out of reach.
  const float height = std::max(85.0f, static_cast<float>(rooms.size()) * 30 + 5);
  scrollPosition = gui.BeginScrollView({15, 220, 450, 85}, scrollPosition, {0, 0, 450, height});
  std::string join;
  for (const wire::RoomInfo& room : rooms) {
    gui.BeginHorizontal();
    gui.LayoutLabel(room.name);
    gui.LayoutSpace(5);
    if (gui.LayoutButton("Connect")) join = room.name;
    gui.EndHorizontal();
  }
  gui.EndScrollView();
  if (!join.empty()) net.JoinRoom(join);
}

void quarnConnect::TrackChoice(Gui& gui, RoomClient& net) {
  static const Rect kTracks[4] = {{80, 50, 120, 100}, {280, 50, 120, 100}, {80, 180, 120, 100}, {280, 180, 120, 100}};
  for (int i = 0; i < 4; ++i) {
    if (gui.Button(kTracks[i], "Track " + std::to_string(i + 1))) {
      track = i + 1;
      net.CreateRoom("", 0);  // the service names it, with the default maximum
      return;
    }
  }
  if (gui.Button({6, 285, 70, 30}, "Back")) window = 0;
}

void quarnConnect::OnJoinedRoom() { world().service<RoomClient>().LoadLevel("derbytrack" + std::to_string(track)); }

void quarnConnect::OnRoomRefused(wire::MsgType, wire::RefuseReason reason) {
  window = 0;
  Log::Info(std::string("Room refused: ") + wire::RefuseReasonName(reason));
}

}  // namespace dw
