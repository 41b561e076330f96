/*
 * Turns a message variant into the bytes of one packet and turns a received packet back into a
 * message or a named error. Encode finds the type byte from the variant's alternative, lets the
 * matching Write overload append the fields, then fills in the length. Decode checks the header
 * and the direction before Read takes the fields in the same order. A failed field check is only
 * recorded on the shared WireReader, so Read may go on filling a message that Decode then
 * discards. Writing checks nothing; limits are enforced on reading.
 */
#include "platform/net/wire/Messages.h"

#include <cmath>

#include "platform/net/wire/WireCodec.h"

namespace dw::wire {

namespace {

constexpr size_t kHeader = 3;
// One bit per player slot: with five players this is 31, binary 11111. The cast to a byte holds
// only while kMaxPlayers is at most 8.
constexpr uint8_t kAllSlots = (1u << kMaxPlayers) - 1;

// The fallback is Hello, so every alternative of Message needs its own specialisation below or it
// would be sent under Hello's type byte.
template <class T>
constexpr MsgType kTypeOf = MsgType::Hello;
template <> constexpr MsgType kTypeOf<Hello> = MsgType::Hello;
template <> constexpr MsgType kTypeOf<CreateRoom> = MsgType::CreateRoom;
template <> constexpr MsgType kTypeOf<JoinRoom> = MsgType::JoinRoom;
template <> constexpr MsgType kTypeOf<LeaveRoom> = MsgType::LeaveRoom;
template <> constexpr MsgType kTypeOf<SetScene> = MsgType::SetScene;
template <> constexpr MsgType kTypeOf<Instantiate> = MsgType::Instantiate;
template <> constexpr MsgType kTypeOf<DestroyView> = MsgType::DestroyView;
template <> constexpr MsgType kTypeOf<Stream> = MsgType::Stream;
template <> constexpr MsgType kTypeOf<Welcome> = MsgType::Welcome;
template <> constexpr MsgType kTypeOf<RoomList> = MsgType::RoomList;
template <> constexpr MsgType kTypeOf<Joined> = MsgType::Joined;
template <> constexpr MsgType kTypeOf<Refused> = MsgType::Refused;
template <> constexpr MsgType kTypeOf<RoomState> = MsgType::RoomState;
template <> constexpr MsgType kTypeOf<LoadScene> = MsgType::LoadScene;
template <> constexpr MsgType kTypeOf<Spawned> = MsgType::Spawned;
template <> constexpr MsgType kTypeOf<Despawned> = MsgType::Despawned;

// Each message's fields, one function per direction; the reader variants check every value.
void Put(WireWriter& w, const Vec3f& v) {
  w.F32(v.x);
  w.F32(v.y);
  w.F32(v.z);
}
void Put(WireWriter& w, const Quatf& q) {
  w.F32(q.x);
  w.F32(q.y);
  w.F32(q.z);
  w.F32(q.w);
}
Vec3f GetPosition(WireReader& r) {
  Vec3f v{r.F32(), r.F32(), r.F32()};
  // An out-of-range position is still returned; the failure recorded on the reader is what makes
  // Decode reject the message.
  if (std::fabs(v.x) > kMaxCoordinate || std::fabs(v.y) > kMaxCoordinate || std::fabs(v.z) > kMaxCoordinate) r.Fail();
  return v;
}
// A rotation must be a unit quaternion up to float rounding; it is renormalised on arrival.
Quatf GetRotation(WireReader& r) {
  Quatf q{r.F32(), r.F32(), r.F32(), r.F32()};
  // Squared length, so the accepted band of 0.98 to 1.02 is roughly 1% either way in length. A
  // lone w of 1.005 gives 1.010 and is scaled back to 1.
  const float n2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Written as a negated "inside the band" test so that NaN fails too. Leaving here also keeps a
  // zero quaternion away from the division below; the value returned is the identity.
  if (!(n2 > 0.98f && n2 < 1.02f)) {
    r.Fail();
    return {};
  }
  const float inv = 1.0f / std::sqrt(n2);
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}
// A bad slot reads as 0 so that the checks after it never shift by it.
uint8_t GetSlot(WireReader& r) {
  const uint8_t s = r.U8();
  if (s < kMaxPlayers) return s;
  r.Fail();
  return 0;
}
uint8_t GetSlotMask(WireReader& r) {
  const uint8_t m = r.U8();
  // Rejects bits for slots that cannot exist: 33 has bit 5 set, which lies outside 31.
  if (m & ~kAllSlots) r.Fail();
  return m;
}
// An empty name passes, because a create request may leave the choice to the server; JoinRoom adds
// its own check.
std::string GetRoomName(WireReader& r) { return r.Str(kMaxRoomName, TextKind::Utf8); }
// Only Joined passes false for required, since a room may have no scene yet.
std::string GetScene(WireReader& r, bool required) {
  std::string s = r.Str(kMaxSceneName, TextKind::Identifier);
  if (required && s.empty()) r.Fail();
  return s;
}
std::string GetTemplate(WireReader& r) {
  std::string s = r.Str(kMaxTemplateName, TextKind::Identifier);
  if (s.empty()) r.Fail();
  return s;
}

template <class M>
void GetPose(WireReader& r, M& m) {
  m.templateName = GetTemplate(r);
  m.position = GetPosition(r);
  m.rotation = GetRotation(r);
}

// Each Write must put its fields in the exact order the matching case in Read takes them; nothing
// in the payload names a field.
void Write(WireWriter& w, const Hello& m) { w.Str(m.version); }
void Write(WireWriter& w, const CreateRoom& m) {
  w.Str(m.name);
  w.U8(m.maxPlayers);
}
void Write(WireWriter& w, const JoinRoom& m) { w.Str(m.name); }
void Write(WireWriter&, const LeaveRoom&) {}
void Write(WireWriter& w, const SetScene& m) { w.Str(m.scene); }
void Write(WireWriter& w, const Instantiate& m) {
  w.U32(m.viewId);
  w.Str(m.templateName);
  Put(w, m.position);
  Put(w, m.rotation);
}
void Write(WireWriter& w, const DestroyView& m) { w.U32(m.viewId); }
void Write(WireWriter& w, const Stream& m) {
  w.U32(m.viewId);
  w.Bytes(m.data);
}
void Write(WireWriter&, const Welcome&) {}
void Write(WireWriter& w, const RoomList& m) {
  // The count goes out as 16 bits, but a reader refuses the whole list above kMaxRoomsListed, so
  // the sender must keep within that.
  w.U16(static_cast<uint16_t>(m.rooms.size()));
  for (const RoomInfo& room : m.rooms) {
    w.Str(room.name);
    w.U8(room.players);
    w.U8(room.maxPlayers);
  }
}
void Write(WireWriter& w, const Joined& m) {
  w.Str(m.room);
  w.U8(m.slot);
  w.U8(m.masterSlot);
  w.U8(m.slots);
  w.Str(m.scene);
}
void Write(WireWriter& w, const Refused& m) {
  w.U8(static_cast<uint8_t>(m.request));
  w.U8(static_cast<uint8_t>(m.reason));
}
void Write(WireWriter& w, const RoomState& m) {
  w.U8(m.masterSlot);
  w.U8(m.slots);
}
void Write(WireWriter& w, const LoadScene& m) { w.Str(m.scene); }
void Write(WireWriter& w, const Spawned& m) {
  w.U32(m.viewId);
  w.U8(m.ownerSlot);
  w.Str(m.templateName);
  Put(w, m.position);
  Put(w, m.rotation);
}
void Write(WireWriter& w, const Despawned& m) { w.U32(m.viewId); }

// Relies on each group of enumerators being contiguous: 1 to 8 from clients, 32 to 39 from the
// server. A type added after Stream or Despawned stays unknown until these bounds, and those in
// Decode, move with it.
bool KnownType(uint8_t t) {
  return (t >= static_cast<uint8_t>(MsgType::Hello) && t <= static_cast<uint8_t>(MsgType::Stream)) ||
         (t >= static_cast<uint8_t>(MsgType::Welcome) && t <= static_cast<uint8_t>(MsgType::Despawned));
}

std::optional<Message> Read(WireReader& r, MsgType t) {
  switch (t) {
    case MsgType::Hello:
      return Hello{r.Str(kMaxVersion, TextKind::Printable)};
    case MsgType::CreateRoom: {
      CreateRoom m;
      m.name = GetRoomName(r);
      // Taken as sent, with no range check, so the handler of the request has to apply the room
      // limit.
      m.maxPlayers = r.U8();
      return m;
    }
    case MsgType::JoinRoom: {
      JoinRoom m{GetRoomName(r)};
      if (m.name.empty()) r.Fail();
      return m;
    }
    case MsgType::LeaveRoom:
      return LeaveRoom{};
    case MsgType::SetScene:
      return SetScene{GetScene(r, true)};
    case MsgType::Instantiate: {
      Instantiate m;
      // The message carries no slot, so whether the id lies in the sender's block cannot be
      // checked here, unlike in Spawned.
      m.viewId = r.U32();
      GetPose(r, m);
      return m;
    }
    case MsgType::DestroyView:
      return DestroyView{r.U32()};
    case MsgType::Stream: {
      Stream m;
      m.viewId = r.U32();
      m.data = r.Bytes(kMaxStream);
      return m;
    }
    case MsgType::Welcome:
      return Welcome{};
    case MsgType::RoomList: {
      RoomList m;
      const size_t n = r.U16();
      if (n > kMaxRoomsListed) {
        r.Fail();
        return m;
      }
      // Stops at the first failed read, so a large count in a short packet does not run through
      // all its entries.
      for (size_t i = 0; i < n && r.ok(); ++i) {
        RoomInfo room;
        room.name = GetRoomName(r);
        room.players = r.U8();
        room.maxPlayers = r.U8();
        // Bounds both numbers: 3 of 6 fails because 6 exceeds the cap of 5, and 4 of 3 fails
        // because the room would be overfull.
        if (room.maxPlayers > kMaxPlayers || room.players > room.maxPlayers) r.Fail();
        m.rooms.push_back(std::move(room));
      }
      return m;
    }
    case MsgType::Joined: {
      Joined m;
      m.room = GetRoomName(r);
      m.slot = GetSlot(r);
      m.masterSlot = GetSlot(r);
      m.slots = GetSlotMask(r);
      m.scene = GetScene(r, false);
      // The player and the master must both be present in the mask. With slots 6 (binary 110),
      // slot 2 passes but a masterSlot of 0 fails.
      if (!(m.slots & (1u << m.slot)) || !(m.slots & (1u << m.masterSlot))) r.Fail();
      return m;
    }
    case MsgType::Refused: {
      Refused m;
      const uint8_t req = r.U8();
      if (!KnownType(req)) r.Fail();
      m.request = static_cast<MsgType>(req);
      m.reason = r.Enum<RefuseReason>(static_cast<uint8_t>(RefuseReason::Count));
      return m;
    }
    case MsgType::RoomState: {
      RoomState m;
      m.masterSlot = GetSlot(r);
      m.slots = GetSlotMask(r);
      if (!(m.slots & (1u << m.masterSlot))) r.Fail();
      return m;
    }
    case MsgType::LoadScene:
      return LoadScene{GetScene(r, true)};
    case MsgType::Spawned: {
      Spawned m;
      m.viewId = r.U32();
      m.ownerSlot = GetSlot(r);
      GetPose(r, m);
      // Ties the id to its owner: slot 1 owns 2001 to 2999, so 2000 and 3000 both fail.
      if (!InViewBlock(m.viewId, m.ownerSlot)) r.Fail();
      return m;
    }
    case MsgType::Despawned:
      return Despawned{r.U32()};
  }
  return std::nullopt;
}

}  // namespace

const char* RefuseReasonName(RefuseReason r) {
  switch (r) {
    case RefuseReason::NotInLobby: return "not in a lobby";
    case RefuseReason::NotInRoom: return "not in a room";
    case RefuseReason::RoomExists: return "a room of that name exists";
    case RefuseReason::RoomNotFound: return "no such room";
    case RefuseReason::RoomFull: return "the room is full";
    case RefuseReason::Draining: return "the server is shutting down";
    case RefuseReason::NotMaster: return "only the room's master may do that";
    case RefuseReason::TemplateNotAllowed: return "template not allowed";
    case RefuseReason::ViewIdOutsideBlock: return "view id outside the sender's block";
    case RefuseReason::ViewIdInUse: return "view id in use";
    case RefuseReason::OneCarPerPlayer: return "one car per player";
    case RefuseReason::NotOwner: return "not the view's owner";
    case RefuseReason::Count: break;
  }
  return "?";
}

const char* DecodeErrorName(DecodeError e) {
  switch (e) {
    case DecodeError::None: return "none";
    case DecodeError::TooShort: return "too short";
    case DecodeError::LengthMismatch: return "length does not match";
    case DecodeError::UnknownType: return "unknown type";
    case DecodeError::BadField: return "bad field";
    case DecodeError::TrailingBytes: return "trailing bytes";
    case DecodeError::Count: break;
  }
  return "?";
}

MsgType TypeOf(const Message& m) {
  // The decay is essential: v is a const reference, and kTypeOf of a reference type would match no
  // specialisation and give Hello for every message.
  return std::visit([](const auto& v) { return kTypeOf<std::decay_t<decltype(v)>>; }, m);
}

uint8_t ChannelOf(MsgType t) { return t == MsgType::Stream ? kChannelStream : kChannelControl; }

std::vector<uint8_t> Encode(const Message& m) {
  WireWriter w;
  w.U8(static_cast<uint8_t>(TypeOf(m)));
  // Holds the place of the length, which is known only once the payload is written.
  w.U16(0);
  std::visit([&](const auto& v) { Write(w, v); }, m);
  std::vector<uint8_t>& b = w.bytes();
  const size_t len = b.size() - kHeader;
  // Low byte first, as Decode reads it: a payload of 300 bytes is stored as 44 then 1. Two bytes
  // limit a payload to 65535.
  b[1] = static_cast<uint8_t>(len);
  b[2] = static_cast<uint8_t>(len >> 8);
  // b refers to the writer's own buffer, so the explicit move hands that buffer over instead of
  // copying it.
  return std::move(b);
}

// The checks run from cheapest to deepest and the first to fail names the error. A message without
// fields, such as LeaveRoom, is valid at exactly three bytes.
Decoded Decode(std::span<const uint8_t> packet, Side reader) {
  if (packet.size() < kHeader) return {std::nullopt, DecodeError::TooShort};
  const uint8_t type = packet[0];
  const size_t len = packet[1] | (packet[2] << 8);
  if (len != packet.size() - kHeader) return {std::nullopt, DecodeError::LengthMismatch};
  const bool clientType = type >= static_cast<uint8_t>(MsgType::Hello) && type <= static_cast<uint8_t>(MsgType::Stream);
  // Stream sits in the client range but is relayed to clients, so it is the one type both sides
  // accept.
  const bool serverType = type == static_cast<uint8_t>(MsgType::Stream) ||
                          (type >= static_cast<uint8_t>(MsgType::Welcome) && type <= static_cast<uint8_t>(MsgType::Despawned));
  if (!(reader == Side::Server ? clientType : serverType)) return {std::nullopt, DecodeError::UnknownType};
  WireReader r(packet.subspan(kHeader));
  std::optional<Message> m = Read(r, static_cast<MsgType>(type));
  // Tested before the end-of-payload check, because a failed read may leave bytes unread and would
  // otherwise be reported as trailing bytes.
  if (!r.ok() || !m) return {std::nullopt, DecodeError::BadField};
  if (!r.atEnd()) return {std::nullopt, DecodeError::TrailingBytes};
  return {std::move(m), DecodeError::None};
}

}  // namespace dw::wire
