#pragma once
// Keeps the copies of a networked car in step with the device that drives it. The owner writes
// the car's driving state, pose, velocity, player name and hit points into the car's view
// stream; every copy reads them, drives its car controller from them through external input,
// follows the received pose and takes over the owner's hit points, and shows the owner's name
// over the car. In single player it only reads its two keys and the camera.
//
// Everything a copy receives is checked before it is used: a message with a value outside what
// a car can be (beyond the world, faster than any car, a rotation that is not one, an unknown
// gear state, hit points a car never has, a name no player can type) is dropped whole and
// counted, so a broken or hostile peer cannot put a copy's body at NaN.
#include <optional>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiStyle.h"
#include "platform/net/NetView.h"
#include "platform/vehicles/CarNetSync.h"

namespace dw {

class Camera;
class CarCameraRig;
class CarController;
class Rigidbody;

class Kest_QuarnNetwork : public Behaviour, public NetObserved {
 public:
  Ref<CarController> carController;
  Ref<Rigidbody> rigid;
  Ref<CarCameraRig> kestCamera;
  Vec3 correctPlayerPos;
  Quat correctPlayerRot;
  Vec3 currentVelocity;
  float updateTime = 0;  // s, game clock, when the last message arrived
  CarNetState received;  // the sixteen driving values, as the car controller names them
  int isMultiplayer = 0;
  std::string playerName;
  Ref<Camera> mainCamera;
  GuiStyle nameTagStyle;
  float hitPoints = 0;

  // A copy glides towards where the owner's car is now: the last pose moved on by the last
  // velocity, for at most this long, so a copy that hears nothing stops instead of running
  // off and snapping back when the owner speaks again.
  static constexpr float kPredictionLimit = 0.5f;  // s
  static constexpr float kSnapDistance = 5.0f;     // m: this far off, a copy jumps
  static constexpr float kGlideRate = 5.0f;        // share of the gap closed per second
  // What a received message may hold.
  static constexpr float kMaxSpeed = 200.0f;           // m/s
  static constexpr float kRotationTolerance = 1e-3f;   // |q| may differ from 1 by this
  static constexpr float kMinHitPoints = -1, kMaxHitPoints = 1000;
  static constexpr size_t kMaxNameChars = 16;
  static constexpr int kMaxGear = 32;

  bool owner() const { return owner_; }
  // A copy of another player's car, in a networked run.
  bool isCopy() const { return networked_ && !owner_; }
  bool gotMessage() const { return got_; }
  int rejectedMessages() const { return rejected_; }

  // Where the tag goes on screen for a car at `carPosition`, in raw pixels (y down), or
  // nothing when the car is behind the camera.
  static std::optional<Rect> NameTagRect(const Camera& camera, Vec3 carPosition, float screenHeight);

  void Awake() override;
  void FixedUpdate() override;
  void OnGUI() override;
  void OnSerializeView(NetStream& stream) override;
  // The owner's message of this car as it stands, whatever the role (benchmarks measure it).
  void WriteMessage(NetStream& s);

  static void Reflect(auto& t) { t.field("nameTagStyle", &Kest_QuarnNetwork::nameTagStyle); }

 private:
  void Read(NetStream& s);
  void Follow(float step);
  void TakeHitPoints();
  void ShowRig(bool on);
  bool networked() const { return networked_; }
  NetView* view() const { return GetComponent<NetView>(); }

  bool networked_ = false;  // a networked scene, and this car's view has an id
  bool owner_ = true;
  bool got_ = false;
  int rejected_ = 0;
  bool deadReceived_ = false;  // the owner's car was dead in a message since the last revival
};

}  // namespace dw
