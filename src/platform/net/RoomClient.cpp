/*
 * Runs this device's side of the room service as a state machine. ConnectUsingSettings opens the
 * connection, and PollInput, called regularly, delivers its events: Connected sends Hello, Welcome
 * leads to the lobby, and CreateRoom or JoinRoom waits in Joining for Joined or Refused. In a
 * room, PollInput also replays queued spawns and sends the streams of owned views through views_.
 * A lost connection goes to WaitingToRetry, and ConnectUsingSettings must be called again to
 * retry. State and views are updated before callbacks are told, so a callback sees the new
 * situation.
 */
#include "platform/net/RoomClient.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Settings.h"
#include "platform/net/wire/WireCodec.h"
#include "platform/net/wire/WireConnection.h"
#include "platform/scenes/SceneManager.h"
#include "server/RoomServer.h"

namespace dw {

const char* ClientStateName(ClientState s) {
  switch (s) {
    case ClientState::Disconnected: return "Disconnected";
    case ClientState::Connecting: return "Connecting";
    case ClientState::EnteringLobby: return "EnteringLobby";
    case ClientState::InLobby: return "InLobby";
    case ClientState::Joining: return "Joining";
    case ClientState::InRoom: return "InRoom";
    case ClientState::WaitingToRetry: return "WaitingToRetry";
  }
  return "?";
}

// clock_ is a steady clock, so changing the system time cannot stretch or cut short a retry wait.
RoomClient::RoomClient(World& world)
    : world_(world),
      clock_([] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }),
      conn_(std::make_unique<wire::Connection>()),
      views_(world) {
  settings = world.service<Settings>().Section<NetSettings>("net");
}

RoomClient::~RoomClient() {
  conn_->Close();
  if (embedded_) embedded_->Stop();
}

uint16_t RoomClient::embeddedPort() const { return embedded_ ? embedded_->port() : 0; }

// True once the connection itself is up, so Connecting and WaitingToRetry do not count.
bool RoomClient::connected() const {
  return state_ == ClientState::EnteringLobby || state_ == ClientState::InLobby || state_ == ClientState::Joining ||
         state_ == ClientState::InRoom;
}

void RoomClient::ConnectUsingSettings(std::string_view gameVersion) {
  if (state_ != ClientState::Disconnected && state_ != ClientState::WaitingToRetry) return;
  // May be called every frame: it does nothing until the wait set by Lost is over.
  if (state_ == ClientState::WaitingToRetry && clock_() < retryAt_) return;
  const std::string version(gameVersion.substr(0, wire::kMaxVersion));
  if (!wire::ValidText(version, wire::TextKind::Printable)) {
    Log::Error("room service: the game version \"" + version + "\" is not printable ASCII");
    return;
  }
  std::string host = settings.address;
  uint16_t port = static_cast<uint16_t>(settings.port);
  const uint32_t timeoutMs = static_cast<uint32_t>(std::max(200, settings.timeoutMs));
  ++attempts_;
  // Each failure to start or open goes through Lost, so it also lengthens the wait before the next
  // try.
  auto fail = [&](const std::string& why) {
    Log::Warning("room service: " + why);
    Lost();
  };
  if (host.empty()) {
    // With no address set, a service is started in this process once and reused by later attempts.
    if (!embedded_) {
      server::RoomServerConfig config;
      config.bindAddress = "127.0.0.1";
      // Port 0 lets the system pick a free port, which is read back after Start.
      config.port = 0;
      config.maxPeers = 16;
      config.peerTimeoutMs = timeoutMs;
      config.spawnTemplates = spawnTemplates;
      embedded_ = std::make_unique<server::RoomServerThread>(std::move(config));
      if (std::string err = embedded_->Start(); !err.empty()) {
        // Dropped so that the next attempt builds a new one and does not reuse a service that
        // never started.
        embedded_.reset();
        return fail("the service in this process would not start: " + err);
      }
    }
    host = "127.0.0.1";
    port = embedded_->port();
  }
  if (std::string err = conn_->Open(host, port, timeoutMs); !err.empty()) return fail(err);
  // Stored for the Hello that OnEvent sends once the connection is up.
  version_ = version;
  state_ = ClientState::Connecting;
}

void RoomClient::Disconnect() {
  // Read before state_ changes, since OnLeftRoom is told only if a room was really left.
  const bool wasInRoom = inRoom();
  conn_->Close();
  state_ = ClientState::Disconnected;
  rooms_.clear();
  room_ = {};
  views_.Clear();
  if (wasInRoom) Tell([](RoomCallbacks& c) { c.OnLeftRoom(); });
}

// Shared by failed attempts and dropped connections. backoff_ returns to 0 only on Welcome, so a
// server that accepts connections but never welcomes still meets growing waits.
void RoomClient::Lost() {
  const bool wasInRoom = inRoom();
  conn_->Abandon();
  rooms_.clear();
  room_ = {};
  // 1 s, 2 s, 4 s, then every 8 s: a missing server is not hammered, a restarted one is found.
  backoff_ = backoff_ <= 0 ? settings.retryMinSeconds : std::min<double>(backoff_ * 2, settings.retryMaxSeconds);
  retryAt_ = clock_() + backoff_;
  state_ = ClientState::WaitingToRetry;
  views_.Clear();
  if (wasInRoom) Tell([](RoomCallbacks& c) { c.OnLeftRoom(); });
}

void RoomClient::PollInput() {
  if (!conn_->open()) return;
  conn_->Poll(0, [this](const wire::ConnectionEvent& e) { OnEvent(e); });
  // Checked after Poll, whose events may have just entered or left a room. Queued spawns are
  // played before this device's streams go out, and Flush comes last so it covers what was sent in
  // between.
  if (inRoom()) {
    views_.PlayQueued(room_.slot, spawnTemplates);
    ExchangeStreams();
  }
  conn_->Flush();
}

void RoomClient::ExchangeStreams() {
  // On the unscaled clock: a paused player's car still tells the others where it stands.
  const double now = world_.time().unscaledTime;
  if (now < nextStream_) return;
  // The rate is held to at least one a second, which also rules out dividing by zero.
  const double period = 1.0 / std::max(1.0f, settings.streamRate);
  // A late frame sends once, not a burst: the next message is a period from the last one due.
  nextStream_ = std::max(nextStream_ + period, now);
  views_.ForEachOwned([&](NetView& v) {
                        // An empty result means nothing could be packed, so nothing is sent for
                        // that view.
                        if (auto m = views_.Message(v); !m.empty()) SendStream(v.viewId, m);
                      },
                      [&](uint32_t gone) { DestroyView(gone); });
}

namespace {
// System clock, not the steady one, because these stamps are compared between processes.
long long WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

void RoomClient::EndFrame() {
  if (inRoom()) LogViews();
}

void RoomClient::LogViews() {
  const double now = world_.time().unscaledTime;
  if (logViewsEvery <= 0 || now < nextViewLog_) return;
  nextViewLog_ = now + logViewsEvery;
  // Stamped with when this frame's state was due on a run paced to the wall clock, not when
  // the frame got done: a game that fell behind and catches up reports each pose at its own
  // moment, so games on one machine compare pose for pose however loaded it is.
  if (pacedStart_ < 0) pacedStart_ = static_cast<double>(WallMs()) - now * 1000;
  const long long stamp = std::llround(pacedStart_ + now * 1000);
  std::string line = "views " + std::to_string(stamp) + " slot " + std::to_string(room_.slot);
  char buf[96];
  views_.ForEach([&](const NetView& v) {
    const Vec3 p = v.transform().position();
    std::snprintf(buf, sizeof buf, " %u:%s:%.3f,%.3f,%.3f", v.viewId, v.isMine ? "mine" : "copy", p.x, p.y, p.z);
    line += buf;
  });
  Log::Info(line);
}

GameObject* RoomClient::InstantiateNetworked(const std::string& templateName, Vec3 position, Quat rotation) {
  if (!inRoom()) {
    Log::Warning("room service: \"" + templateName + "\" not spawned: not in a room");
    return nullptr;
  }
  const uint32_t id = AllocateViewId();
  // Made locally before it is announced, so a template that fails to instantiate is never sent to
  // the room.
  GameObject* g = views_.MakeOwn(id, room_.slot, templateName, position, rotation);
  if (!g) return nullptr;
  Instantiate(id, templateName, {position.x, position.y, position.z}, {rotation.x, rotation.y, rotation.z, rotation.w});
  return g;
}

void RoomClient::OnEvent(const wire::ConnectionEvent& e) {
  switch (e.kind) {
    case wire::ConnectionEvent::Kind::Connected:
      state_ = ClientState::EnteringLobby;
      conn_->Send(wire::Hello{version_});
      break;
    case wire::ConnectionEvent::Kind::Disconnected:
      // Must come before Lost, which overwrites the state this wording depends on.
      Log::Warning(std::string("room service: connection ") + (state_ == ClientState::Connecting ? "failed" : "lost"));
      Lost();
      break;
    case wire::ConnectionEvent::Kind::Message:
      OnMessage(*e.message);
      break;
  }
}

template <class F>
void RoomClient::Tell(F f) {
  for (RoomCallbacks* c : world_.FindObjectsOfType<RoomCallbacks>()) f(*c);
}

// Loads a scene at most once in a row: followed_ remembers the last one, and callers that want the
// same scene loaded again clear it first.
void RoomClient::Follow(const std::string& scene) {
  if (scene.empty() || scene == followed_) return;
  auto& scenes = world_.service<SceneManager>();
  // The name came over the network: only scenes of our own build list are loaded.
  if (scenes.BuildIndexOf(scene) < 0) {
    Log::Warning("room service: room \"" + room_.name + "\" is on scene \"" + scene + "\", which this build does not have");
    return;
  }
  followed_ = scene;
  scenes.LoadScene(scene);
}

void RoomClient::OnMessage(const wire::Message& m) {
  using namespace wire;
  if (std::holds_alternative<Welcome>(m)) {
    backoff_ = 0;
    if (state_ == ClientState::EnteringLobby) state_ = ClientState::InLobby;
  } else if (auto* list = std::get_if<RoomList>(&m)) {
    rooms_ = list->rooms;
  } else if (auto* j = std::get_if<Joined>(&m)) {
    // Room and state are set before the callbacks run, so OnJoinedRoom can already call
    // InstantiateNetworked. Views left from an earlier room are cleared and id allocation starts
    // afresh.
    room_ = {j->room, j->slot, j->masterSlot, j->slots, j->scene};
    state_ = ClientState::InRoom;
    views_.Clear();
    nextView_ = 0;
    followed_.clear();
    // The master is not moved, because it is the one that chooses the scene.
    if (automaticallySyncScene && room_.slot != room_.masterSlot) Follow(room_.scene);
    Tell([](RoomCallbacks& c) { c.OnJoinedRoom(); });
  } else if (auto* r = std::get_if<Refused>(&m)) {
    // Only a refused create or join ends Joining; a refusal of another request leaves the state
    // alone.
    if ((r->request == MsgType::CreateRoom || r->request == MsgType::JoinRoom) && state_ == ClientState::Joining)
      state_ = ClientState::InLobby;
    const Refused refusal = *r;
    Tell([&](RoomCallbacks& c) { c.OnRoomRefused(refusal.request, refusal.reason); });
  } else if (auto* s = std::get_if<RoomState>(&m)) {
    // LeaveRoom changes the state at once, so room messages still on their way can arrive
    // afterwards; this test and the ones like it below ignore them.
    if (!inRoom()) return;
    room_.masterSlot = s->masterSlot;
    room_.slots = s->slots;
  } else if (auto* l = std::get_if<LoadScene>(&m)) {
    if (!inRoom()) return;
    room_.scene = l->scene;
    if (automaticallySyncScene) {
      followed_.clear();  // the master may load the scene it is on again
      Follow(l->scene);
    }
  } else if (auto* sp = std::get_if<Spawned>(&m)) {
    if (!inRoom()) return;
    const Spawned spawn = *sp;
    // Handled before the callbacks, so OnRemoteSpawn can find the copy, unless it was dropped or
    // waits for a scene load.
    views_.Spawned(spawn, room_.slot, spawnTemplates);
    Tell([&](RoomCallbacks& c) { c.OnRemoteSpawn(spawn); });
  } else if (auto* d = std::get_if<Despawned>(&m)) {
    if (!inRoom()) return;
    const uint32_t id = d->viewId;
    // Logged first, because Despawned removes the entry Find looks for.
    if (logViewsEvery > 0 && views_.Find(id)) Log::Info("view gone " + std::to_string(WallMs()) + " " + std::to_string(id));
    views_.Despawned(id);
    Tell([&](RoomCallbacks& c) { c.OnRemoteDespawn(id); });
  } else if (auto* st = std::get_if<Stream>(&m)) {
    if (!inRoom()) return;
    views_.Stream(st->viewId, st->data);
    Tell([&](RoomCallbacks& c) { c.OnStream(st->viewId, st->data); });
  }
}

bool RoomClient::CreateRoom(const std::string& name, int maxPlayers) {
  if (!insideLobby() || name.size() > wire::kMaxRoomName || !wire::ValidText(name, wire::TextKind::Utf8)) return false;
  // Clamped before narrowing to a byte: 300 becomes 255, where a bare cast would give 44.
  conn_->Send(wire::CreateRoom{name, static_cast<uint8_t>(std::clamp(maxPlayers, 0, 255))});
  state_ = ClientState::Joining;
  return true;
}

// True means only that the request was sent; the answer comes later as OnJoinedRoom or
// OnRoomRefused. Unlike CreateRoom, it refuses an empty name.
bool RoomClient::JoinRoom(const std::string& name) {
  if (!insideLobby() || name.empty() || name.size() > wire::kMaxRoomName || !wire::ValidText(name, wire::TextKind::Utf8))
    return false;
  conn_->Send(wire::JoinRoom{name});
  state_ = ClientState::Joining;
  return true;
}

void RoomClient::LeaveRoom() {
  if (!inRoom()) return;
  conn_->Send(wire::LeaveRoom{});
  // Does not wait for an answer: the device counts as back in the lobby immediately.
  state_ = ClientState::InLobby;
  room_ = {};
  views_.Clear();
  Tell([](RoomCallbacks& c) { c.OnLeftRoom(); });
}

// Outside a room it simply loads. In one, the master announces the scene and loads it, while
// others follow the room's scene and ignore the argument if scenes are synced.
void RoomClient::LoadLevel(const std::string& scene) {
  auto& scenes = world_.service<SceneManager>();
  if (!inRoom() || isMaster()) {
    if (inRoom() && wire::ValidText(scene, wire::TextKind::Identifier) && scene.size() <= wire::kMaxSceneName) {
      room_.scene = scene;
      // Noted as followed, so if another device becomes master, LoadLevel here does not load the
      // same scene again.
      followed_ = scene;
      conn_->Send(wire::SetScene{scene});
    }
    scenes.LoadScene(scene);
    return;
  }
  if (!automaticallySyncScene) {
    scenes.LoadScene(scene);
    return;
  }
  // A joiner goes where the room is; before the master has chosen, the room's LoadScene follows.
  Follow(room_.scene);
}

uint32_t RoomClient::AllocateViewId() {
  if (!inRoom()) return 0;
  // The first id of a slot's block is never handed out. If a block held 1000 ids, nextView_ would
  // run from 0 to 998 and the offsets from 1 to 999 before starting over.
  const uint32_t id = wire::ViewBlockStart(room_.slot) + 1 + nextView_;
  nextView_ = (nextView_ + 1) % (wire::kViewBlock - 1);
  return id;
}

void RoomClient::Instantiate(uint32_t viewId, const std::string& templateName, wire::Vec3f position, wire::Quatf rotation) {
  if (inRoom()) conn_->Send(wire::Instantiate{viewId, templateName, position, rotation});
}

void RoomClient::DestroyView(uint32_t viewId) {
  if (inRoom()) conn_->Send(wire::DestroyView{viewId});
}

void RoomClient::SendStream(uint32_t viewId, std::span<const uint8_t> data) {
  // A message over the wire's size cap is dropped whole, since part of a packed message could not
  // be read.
  if (inRoom() && data.size() <= wire::kMaxStream)
    conn_->Send(wire::Stream{viewId, std::vector<uint8_t>(data.begin(), data.end())});
}

}  // namespace dw
