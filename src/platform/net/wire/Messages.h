#pragma once
// The room service's messages. One ENet packet carries one message:
//
//   type (1 byte) | payload length (2 bytes, little-endian) | payload
//
// The length must match the packet exactly, the type must be one the receiving side accepts,
// every string and array is read against the cap named here, enumerations and slots are
// range-checked and floats must be finite. Anything else is a malformed message: the decoder
// says which rule it broke and the receiver drops it.
//
// Room control travels on the reliable channel, view streams on the unreliable sequenced one.
// The sender of a message is the ENet peer it came from; no message names its own sender.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dw::wire {

inline constexpr uint8_t kChannelControl = 0;  // reliable, ordered
inline constexpr uint8_t kChannelStream = 1;   // unreliable, sequenced
inline constexpr uint8_t kChannelCount = 2;

inline constexpr int kMaxPlayers = 5;            // per room, whatever a client asks for
inline constexpr size_t kMaxVersion = 32;        // bytes
inline constexpr size_t kMaxRoomName = 64;       // bytes
inline constexpr size_t kMaxSceneName = 64;      // bytes
inline constexpr size_t kMaxTemplateName = 64;   // bytes
inline constexpr size_t kMaxStream = 255;        // bytes of one view's stream message
inline constexpr size_t kMaxRoomsListed = 256;   // rooms in one list message
inline constexpr float kMaxCoordinate = 4096;    // m, the edge of any world we build

// View ids: each player slot owns a block, so ids never need a round trip to be unique.
inline constexpr uint32_t kViewBlock = 1000;
constexpr uint32_t ViewBlockStart(int slot) { return static_cast<uint32_t>(slot + 1) * kViewBlock; }
constexpr bool InViewBlock(uint32_t id, int slot) { return id > ViewBlockStart(slot) && id < ViewBlockStart(slot) + kViewBlock; }

enum class MsgType : uint8_t {
  // client to server
  Hello = 1,
  CreateRoom,
  JoinRoom,
  LeaveRoom,
  SetScene,
  Instantiate,
  DestroyView,
  Stream,  // both ways: a client's stream, relayed unchanged to the others
  // server to client
  Welcome = 32,
  RoomList,
  Joined,
  Refused,
  RoomState,
  LoadScene,
  Spawned,
  Despawned,
};

// Why the server turned a request down.
enum class RefuseReason : uint8_t {
  NotInLobby,
  NotInRoom,
  RoomExists,
  RoomNotFound,
  RoomFull,
  Draining,
  NotMaster,
  TemplateNotAllowed,
  ViewIdOutsideBlock,
  ViewIdInUse,
  OneCarPerPlayer,
  NotOwner,
  Count
};
const char* RefuseReasonName(RefuseReason r);

struct Vec3f {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3f&) const = default;
};
struct Quatf {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quatf&) const = default;
};

struct Hello {
  std::string version;
  bool operator==(const Hello&) const = default;
};
struct CreateRoom {
  std::string name;  // empty: the server picks one
  uint8_t maxPlayers = kMaxPlayers;
  bool operator==(const CreateRoom&) const = default;
};
struct JoinRoom {
  std::string name;
  bool operator==(const JoinRoom&) const = default;
};
struct LeaveRoom {
  bool operator==(const LeaveRoom&) const = default;
};
struct SetScene {
  std::string scene;
  bool operator==(const SetScene&) const = default;
};
struct Instantiate {
  uint32_t viewId = 0;  // from the sender's own block
  std::string templateName;
  Vec3f position;
  Quatf rotation;
  bool operator==(const Instantiate&) const = default;
};
struct DestroyView {
  uint32_t viewId = 0;
  bool operator==(const DestroyView&) const = default;
};
struct Stream {
  uint32_t viewId = 0;
  std::vector<uint8_t> data;
  bool operator==(const Stream&) const = default;
};

struct Welcome {
  bool operator==(const Welcome&) const = default;
};
struct RoomInfo {
  std::string name;
  uint8_t players = 0;
  uint8_t maxPlayers = kMaxPlayers;
  bool operator==(const RoomInfo&) const = default;
};
struct RoomList {
  std::vector<RoomInfo> rooms;
  bool operator==(const RoomList&) const = default;
};
// Bit s of a slot mask is set while slot s holds a player.
struct Joined {
  std::string room;
  uint8_t slot = 0;
  uint8_t masterSlot = 0;
  uint8_t slots = 0;
  std::string scene;  // empty until the master loads one
  bool operator==(const Joined&) const = default;
};
struct Refused {
  MsgType request = MsgType::Hello;
  RefuseReason reason = RefuseReason::NotInLobby;
  bool operator==(const Refused&) const = default;
};
struct RoomState {
  uint8_t masterSlot = 0;
  uint8_t slots = 0;
  bool operator==(const RoomState&) const = default;
};
struct LoadScene {
  std::string scene;
  bool operator==(const LoadScene&) const = default;
};
struct Spawned {
  uint32_t viewId = 0;
  uint8_t ownerSlot = 0;
  std::string templateName;
  Vec3f position;
  Quatf rotation;
  bool operator==(const Spawned&) const = default;
};
struct Despawned {
  uint32_t viewId = 0;
  bool operator==(const Despawned&) const = default;
};

using Message = std::variant<Hello, CreateRoom, JoinRoom, LeaveRoom, SetScene, Instantiate, DestroyView, Stream, Welcome,
                             RoomList, Joined, Refused, RoomState, LoadScene, Spawned, Despawned>;

MsgType TypeOf(const Message& m);
uint8_t ChannelOf(MsgType t);

std::vector<uint8_t> Encode(const Message& m);

// Which rule a malformed message broke.
enum class DecodeError : uint8_t {
  None,
  TooShort,        // fewer bytes than a header
  LengthMismatch,  // the header's length is not what follows it
  UnknownType,     // no such type, or not one this side accepts
  BadField,        // a field failed its check: cap, text, enum, slot, float, range
  TrailingBytes,   // the fields ended before the payload did
  Count
};
const char* DecodeErrorName(DecodeError e);

// Which side is reading: a server accepts only client messages and the other way round.
enum class Side { Server, Client };

struct Decoded {
  std::optional<Message> message;
  DecodeError error = DecodeError::None;
};
Decoded Decode(std::span<const uint8_t> packet, Side reader);

}  // namespace dw::wire
