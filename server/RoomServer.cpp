#include "server/RoomServer.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/net/wire/WireCodec.h"

namespace dw::server {

using namespace wire;

namespace {
// ENet's intercept hook carries no user pointer; the server whose Poll is running is the one
// the datagram reached.
thread_local RoomServer* tPolling = nullptr;
}  // namespace

int InterceptStatus(ENetHost*, ENetEvent*) { return tPolling && tPolling->AnswerStatus() ? 1 : 0; }

uint8_t RoomServer::Room::slotMask() const {
  uint8_t m = 0;
  for (int s = 0; s < kMaxPlayers; ++s)
    if (slots[static_cast<size_t>(s)]) m |= static_cast<uint8_t>(1u << s);
  return m;
}

RoomServer::RoomServer(RoomServerConfig config) : config_(std::move(config)) {
  allowed_.insert(config_.spawnTemplates.begin(), config_.spawnTemplates.end());
}

RoomServer::~RoomServer() {
  if (host_) enet_host_destroy(host_);
}

std::string RoomServer::Start() {
  if (!InitEnet()) return "ENet would not initialise";
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, config_.bindAddress.c_str()) != 0)
    return "cannot bind to \"" + config_.bindAddress + "\": not an IP address";
  address.port = config_.port;
  host_ = CreateHost(&address, config_.maxPeers);
  if (!host_) return "cannot bind to " + config_.bindAddress + ":" + std::to_string(config_.port);
  host_->intercept = &InterceptStatus;
  ENetAddress bound{};
  if (enet_socket_get_address(host_->socket, &bound) == 0) port_ = bound.port;
  return {};
}

void RoomServer::Say(const std::string& line) const {
  if (config_.log) config_.log(line);
}

wire::ServerStatus RoomServer::status() const {
  ServerStatus s;
  s.draining = draining_;
  s.rooms = static_cast<uint16_t>(std::min<uint32_t>(stats_.rooms, 0xffff));
  s.players = static_cast<uint16_t>(std::min<uint32_t>(stats_.players, 0xffff));
  s.version = config_.version;
  return s;
}

bool RoomServer::AnswerStatus() {
  std::span<const uint8_t> d(host_->receivedData, host_->receivedDataLength);
  if (!IsStatusRequest(d)) return false;
  const std::vector<uint8_t> answer = StatusAnswer(status(), d.size());
  if (!answer.empty()) {
    ENetBuffer buf{};
    buf.data = const_cast<uint8_t*>(answer.data());
    buf.dataLength = answer.size();
    enet_socket_send(host_->socket, &host_->receivedAddress, &buf, 1);
  }
  return true;
}

void RoomServer::BeginDrain() {
  if (draining_) return;
  draining_ = true;
  Say("draining: no new rooms, " + std::to_string(stats_.rooms) + " rooms play on");
}

void RoomServer::Poll(uint32_t timeoutMs) {
  if (!host_) return;
  tPolling = this;
  ENetEvent ev;
  auto handle = [&] {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        OnConnect(ev.peer);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        OnDisconnect(ev.peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        OnReceive(ev.peer, ev.channelID, {ev.packet->data, ev.packet->dataLength});
        enet_packet_destroy(ev.packet);
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  };
  // enet_host_service sends to every peer and reads a batch of datagrams each time it is
  // called, so it is called once per batch, and the batch's other events are taken with
  // check_events: calling service per event would walk all peers once per message.
  for (int batch = 0; batch < 16; ++batch) {
    int r = enet_host_service(host_, &ev, batch == 0 ? timeoutMs : 0);
    if (r <= 0) break;
    while (r > 0) {
      handle();
      r = enet_host_check_events(host_, &ev);
    }
  }
  tPolling = nullptr;
  DropSilentPeers();
  FlushRoomLists();
  enet_host_flush(host_);
}

void RoomServer::DropSilentPeers() {
  // ENet gives a dead peer up only when a resend of its oldest reliable message falls due, and
  // the wait between resends doubles: with a 1.5 s limit a killed game's car stayed in its room
  // for 2.4 s (measured with five games on this machine). A live peer is never this quiet (ENet
  // pings every quarter second), so one heard nothing from for the limit is dropped here.
  const enet_uint32 now = enet_time_get();
  std::vector<ENetPeer*> silent;
  for (const auto& [p, peer] : peers_)
    // Signed: a datagram stamped after `now` was taken is no silence at all.
    if (static_cast<int32_t>(now - p->lastReceiveTime) >= static_cast<int32_t>(config_.peerTimeoutMs)) silent.push_back(p);
  for (ENetPeer* p : silent) {
    Say("peer " + std::to_string(peers_.at(p)->id) + " silent for " + std::to_string(config_.peerTimeoutMs) + " ms: dropped");
    OnDisconnect(p);
    enet_peer_reset(p);
  }
}

void RoomServer::Count() {
  uint32_t inRooms = 0;
  for (const auto& room : rooms_) inRooms += static_cast<uint32_t>(room->count());
  stats_.rooms = static_cast<uint32_t>(rooms_.size());
  stats_.players = inRooms;
  stats_.peers = static_cast<uint32_t>(peers_.size());
}

void RoomServer::OnConnect(ENetPeer* p) {
  TunePeer(p, config_.peerTimeoutMs);
  auto peer = std::make_unique<Peer>();
  peer->enet = p;
  peer->id = nextPeerId_++;
  peers_[p] = std::move(peer);
  Count();
}

void RoomServer::OnDisconnect(ENetPeer* p) {
  auto it = peers_.find(p);
  if (it == peers_.end()) return;
  Leave(*it->second);
  peers_.erase(it);
  Count();
}

void RoomServer::Malformed(Peer& peer, DecodeError e) {
  ++stats_.malformed;
  ++stats_.malformedBy[static_cast<size_t>(e)];
  if (++peer.malformed < config_.malformedLimit) return;
  ++stats_.abusersDropped;
  Say("peer " + std::to_string(peer.id) + " dropped after " + std::to_string(peer.malformed) + " malformed messages");
  ENetPeer* p = peer.enet;
  OnDisconnect(p);  // enet_peer_disconnect_now raises no event of its own
  enet_peer_disconnect_now(p, 0);
}

void RoomServer::Refuse(Peer& peer, MsgType request, RefuseReason reason) {
  ++stats_.refused;
  Send(peer.enet, Refused{request, reason});
}

void RoomServer::OnReceive(ENetPeer* p, uint8_t channel, std::span<const uint8_t> bytes) {
  auto it = peers_.find(p);
  if (it == peers_.end()) return;
  Peer& peer = *it->second;
  Decoded d = Decode(bytes, Side::Server);
  if (!d.message) return Malformed(peer, d.error);
  // A message on the other channel would skip the ordering its type relies on.
  if (ChannelOf(TypeOf(*d.message)) != channel) return Malformed(peer, DecodeError::UnknownType);
  if (auto* s = std::get_if<Stream>(&*d.message)) return HandleStream(peer, *s, bytes);
  std::visit([&](const auto& m) { Handle(peer, m); }, *d.message);
}

template <class M>
void RoomServer::Handle(Peer&, const M&) {}

void RoomServer::Handle(Peer& peer, const Hello& m) {
  if (peer.room) return Refuse(peer, MsgType::Hello, RefuseReason::NotInLobby);
  peer.hello = true;
  peer.lobby = m.version;
  Send(peer.enet, Welcome{});
  SendRoomList(peer);
}

RoomServer::Room* RoomServer::FindRoom(const std::string& lobby, const std::string& name) {
  for (const auto& r : rooms_)
    if (r->lobby == lobby && r->name == name) return r.get();
  return nullptr;
}

void RoomServer::Handle(Peer& peer, const CreateRoom& m) {
  if (!peer.hello || peer.room) return Refuse(peer, MsgType::CreateRoom, RefuseReason::NotInLobby);
  if (draining_) return Refuse(peer, MsgType::CreateRoom, RefuseReason::Draining);
  std::string name = m.name;
  if (name.empty()) {
    std::uniform_int_distribution<int> digits(10000000, 99999999);
    do name = "room" + std::to_string(digits(rng_));
    while (FindRoom(peer.lobby, name));
  } else if (FindRoom(peer.lobby, name)) {
    return Refuse(peer, MsgType::CreateRoom, RefuseReason::RoomExists);
  }
  auto room = std::make_unique<Room>();
  room->lobby = peer.lobby;
  room->name = name;
  // Five at most, whatever the client asked; 0 asks for no limit of its own.
  room->maxPlayers = m.maxPlayers == 0 ? kMaxPlayers : std::min<uint8_t>(m.maxPlayers, kMaxPlayers);
  Room& r = *room;
  rooms_.push_back(std::move(room));
  Say("room \"" + name + "\" created in lobby \"" + peer.lobby + "\" by peer " + std::to_string(peer.id));
  Enter(peer, r);
}

void RoomServer::Handle(Peer& peer, const JoinRoom& m) {
  if (!peer.hello || peer.room) return Refuse(peer, MsgType::JoinRoom, RefuseReason::NotInLobby);
  Room* room = FindRoom(peer.lobby, m.name);
  if (!room) return Refuse(peer, MsgType::JoinRoom, RefuseReason::RoomNotFound);
  if (room->count() >= room->maxPlayers) return Refuse(peer, MsgType::JoinRoom, RefuseReason::RoomFull);
  Enter(peer, *room);
}

void RoomServer::Enter(Peer& peer, Room& room) {
  int slot = 0;
  while (room.slots[static_cast<size_t>(slot)]) ++slot;  // a free one exists: the count is below the maximum
  room.slots[static_cast<size_t>(slot)] = &peer;
  room.joinOrder.push_back(&peer);
  if (!room.master) room.master = &peer;
  peer.room = &room;
  peer.slot = slot;
  dirtyLobbies_.insert(room.lobby);
  Count();
  Say("peer " + std::to_string(peer.id) + " joined room \"" + room.name + "\" in slot " + std::to_string(slot));
  Send(peer.enet, Joined{room.name, static_cast<uint8_t>(slot), static_cast<uint8_t>(room.master->slot), room.slotMask(), room.scene});
  SendToRoom(room, RoomState{static_cast<uint8_t>(room.master->slot), room.slotMask()}, &peer);
  // A late joiner sees what the others have spawned in the room's scene.
  for (const View& v : room.views)
    Send(peer.enet, Spawned{v.id, static_cast<uint8_t>(v.ownerSlot), v.templateName, v.position, v.rotation});
}

void RoomServer::Leave(Peer& peer) {
  Room* room = peer.room;
  if (!room) return;
  const int slot = peer.slot;
  room->slots[static_cast<size_t>(slot)] = nullptr;
  std::erase(room->joinOrder, &peer);
  peer.room = nullptr;
  peer.slot = -1;
  dirtyLobbies_.insert(room->lobby);
  Say("peer " + std::to_string(peer.id) + " left room \"" + room->name + "\" (slot " + std::to_string(slot) + ")");
  // Its objects go everywhere at once, so no copy lingers driven by nobody.
  for (auto it = room->views.begin(); it != room->views.end();) {
    if (it->ownerSlot == slot) {
      SendToRoom(*room, Despawned{it->id});
      it = room->views.erase(it);
    } else {
      ++it;
    }
  }
  if (room->joinOrder.empty()) {
    Say("room \"" + room->name + "\" removed");
    std::erase_if(rooms_, [&](const auto& r) { return r.get() == room; });
  } else {
    if (room->master == &peer) {
      room->master = room->joinOrder.front();
      Say("room \"" + room->name + "\" master is now slot " + std::to_string(room->master->slot));
    }
    SendToRoom(*room, RoomState{static_cast<uint8_t>(room->master->slot), room->slotMask()});
  }
  Count();
}

void RoomServer::Handle(Peer& peer, const LeaveRoom&) {
  if (!peer.room) return Refuse(peer, MsgType::LeaveRoom, RefuseReason::NotInRoom);
  Leave(peer);
  SendRoomList(peer);
}

void RoomServer::Handle(Peer& peer, const SetScene& m) {
  if (!peer.room) return Refuse(peer, MsgType::SetScene, RefuseReason::NotInRoom);
  Room& room = *peer.room;
  if (room.master != &peer) return Refuse(peer, MsgType::SetScene, RefuseReason::NotMaster);
  room.scene = m.scene;
  // The objects belonged to the scene being left; every client's copies go with it.
  room.views.clear();
  Say("room \"" + room.name + "\" scene \"" + m.scene + "\"");
  SendToRoom(room, LoadScene{m.scene}, &peer);
}

void RoomServer::Handle(Peer& peer, const Instantiate& m) {
  if (!peer.room) return Refuse(peer, MsgType::Instantiate, RefuseReason::NotInRoom);
  Room& room = *peer.room;
  if (!allowed_.contains(m.templateName)) return Refuse(peer, MsgType::Instantiate, RefuseReason::TemplateNotAllowed);
  if (!InViewBlock(m.viewId, peer.slot)) return Refuse(peer, MsgType::Instantiate, RefuseReason::ViewIdOutsideBlock);
  for (const View& v : room.views) {
    if (v.id == m.viewId) return Refuse(peer, MsgType::Instantiate, RefuseReason::ViewIdInUse);
    if (v.ownerSlot == peer.slot) return Refuse(peer, MsgType::Instantiate, RefuseReason::OneCarPerPlayer);
  }
  room.views.push_back({m.viewId, peer.slot, m.templateName, m.position, m.rotation});
  // Everyone, the sender too: its copy of the message is the confirmation.
  SendToRoom(room, Spawned{m.viewId, static_cast<uint8_t>(peer.slot), m.templateName, m.position, m.rotation});
}

void RoomServer::Handle(Peer& peer, const DestroyView& m) {
  if (!peer.room) return Refuse(peer, MsgType::DestroyView, RefuseReason::NotInRoom);
  Room& room = *peer.room;
  auto it = std::find_if(room.views.begin(), room.views.end(), [&](const View& v) { return v.id == m.viewId; });
  if (it == room.views.end() || it->ownerSlot != peer.slot) return Refuse(peer, MsgType::DestroyView, RefuseReason::NotOwner);
  room.views.erase(it);
  SendToRoom(room, Despawned{m.viewId});
}

void RoomServer::HandleStream(Peer& peer, const Stream& m, std::span<const uint8_t> bytes) {
  // Streams race scene changes and spawns, so one for an unknown view is normal: no answer,
  // only a count (an answer per unreliable message would be a flood of its own).
  Room* room = peer.room;
  bool owns = false;
  if (room)
    for (const View& v : room->views)
      if (v.id == m.viewId) owns = v.ownerSlot == peer.slot;
  if (!owns) {
    ++stats_.droppedStreams;
    return;
  }
  stats_.relayed += SendToPeers(room->joinOrder, &peer, kChannelStream, bytes);
}

size_t RoomServer::SendToPeers(const std::vector<Peer*>& peers, const Peer* except, uint8_t channel,
                               std::span<const uint8_t> bytes) {
  // One packet for all of them: ENet counts its references and frees it after the last send.
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), channel == kChannelControl ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return 0;
  size_t sent = 0;
  for (Peer* p : peers)
    if (p != except && enet_peer_send(p->enet, channel, packet) == 0) ++sent;
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
  return sent;
}

void RoomServer::SendToRoom(Room& room, const Message& m, const Peer* except) {
  SendToPeers(room.joinOrder, except, ChannelOf(TypeOf(m)), Encode(m));
}

void RoomServer::SendRoomList(Peer& peer) {
  RoomList list;
  for (const auto& r : rooms_) {
    if (r->lobby != peer.lobby) continue;
    if (list.rooms.size() == kMaxRoomsListed) break;
    list.rooms.push_back({r->name, static_cast<uint8_t>(r->count()), r->maxPlayers});
  }
  Send(peer.enet, list);
}

void RoomServer::FlushRoomLists() {
  if (dirtyLobbies_.empty()) return;
  for (auto& [enet, peer] : peers_)
    if (peer->hello && !peer->room && dirtyLobbies_.contains(peer->lobby)) SendRoomList(*peer);
  dirtyLobbies_.clear();
}

// ---- on a thread --------------------------------------------------------------------------------

RoomServerThread::RoomServerThread(RoomServerConfig config) : server_(std::move(config)) {}

RoomServerThread::~RoomServerThread() { Stop(); }

std::string RoomServerThread::Start() {
  if (std::string err = server_.Start(); !err.empty()) return err;
  thread_ = std::thread([this] {
    while (!stop_) {
      server_.Poll(5);
      if (drain_) server_.BeginDrain();
      drained_ = server_.drained();
    }
  });
  return {};
}

void RoomServerThread::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

// ---- the allow-list -----------------------------------------------------------------------------

std::string ReadSpawnTemplates(const std::string& path, std::vector<std::string>& out) {
  std::ifstream in(path);
  if (!in) return path + ": cannot be read";
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded()) return path + ": not valid JSON";
  if (!doc.is_object() || !doc.contains("cars") || !doc["cars"].is_array()) return path + ": /cars: expected an array";
  out.clear();
  for (size_t i = 0; i < doc["cars"].size(); ++i) {
    const auto& car = doc["cars"][i];
    const std::string where = path + ": /cars/" + std::to_string(i) + "/template";
    if (!car.is_object() || !car.contains("template") || !car["template"].is_string()) return where + ": expected a string";
    std::string name = car["template"].get<std::string>();
    if (name.empty() || name.size() > kMaxTemplateName || !ValidText(name, TextKind::Identifier))
      return where + ": expected a template name of letters, digits, '_', '.' or '-'";
    out.push_back(std::move(name));
  }
  return {};
}

}  // namespace dw::server
