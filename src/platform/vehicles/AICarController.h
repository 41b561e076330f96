#pragma once
// A computer driver for a CarController: follows an AIWaypointContainer's loop, steers round
// what its ray sensors see, slows for corners and obstacles and keeps to a speed limit. It
// drives through the car's external input, so local input components leave the car to it.
//
// Sensors, all level with the car, from the front bumper (sensorOffset): one ray straight
// ahead (forwardRayLength), a pair at ±tightRayAngle (tightRayLength), a pair at ±wideRayAngle
// (wideRayLength); and from the car's middle a pair square to the sides (sideRayLength). A ray
// that meets something (not the ground, not triggers) pushes the steering away from it, the
// harder the nearer; the straight one turns the car to whichever side is freer and, like the
// tight pair, slows it.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/vehicles/AIWaypointContainer.h"

namespace dw {

class CarController;

enum class AIMode : int {
  FollowWaypoints = 0,
  Stop = 1,  // brakes and holds the car where it is
};

class AICarController : public Behaviour {
 public:
  // ---- settings (scene data, or set by whoever adds the driver) ----------------------------
  AIMode aiMode = AIMode::FollowWaypoints;
  Ref<AIWaypointContainer> waypointsContainer;
  float forwardRayLength = 10.0f;  // m
  float wideRayLength = 10.0f;     // m
  float tightRayLength = 20.0f;    // m
  float sideRayLength = 3.0f;      // m
  float wideRayAngle = 30.0f;      // degrees either side of ahead
  float tightRayAngle = 8.0f;      // degrees either side of ahead
  Vec3 sensorOffset{0.0f, 0.6f, 2.2f};  // m, car frame: where the forward rays start
  bool limitSpeed = true;
  float maximumSpeed = 30.0f;      // km/h while limitSpeed is on (else the car's own maximum)
  bool smoothedSteer = true;
  float steerRate = 2.5f;          // full locks per second the smoothed steering moves at
  float nextWaypointPassRadius = 5.0f;  // m: nearer than this, the next waypoint is the aim
  float avoidOffset = 3.5f;        // m aside of its way the car passes what its straight ray saw
  // Speed through a right-angle bend as a fraction of the limit; sharper bends lower still.
  float cornerSpeedFactor = 0.5f;
  float stuckTime = 2.0f;          // s with gas and no movement before backing off
  float reverseTime = 1.5f;        // s of backing off
  // Rays are cast every this many fixed steps (each ray on its own step of the cycle) and
  // their last hits kept between: obstacles do not move far in 40 ms, and rays are the
  // driver's main cost.
  int sensorInterval = 2;

  // ---- state --------------------------------------------------------------------------------
  int currentWaypoint = 0;
  int lap = 0;               // loops completed
  bool obstacleAhead = false;  // the straight ray sees something

  CarController* car() const { return car_.get(); }

  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;

  static void Reflect(auto& t) {
    t.field("aiMode", &AICarController::aiMode)
        .field("waypointsContainer", &AICarController::waypointsContainer)
        .field("forwardRayLength", &AICarController::forwardRayLength)
        .field("wideRayLength", &AICarController::wideRayLength)
        .field("tightRayLength", &AICarController::tightRayLength)
        .field("sideRayLength", &AICarController::sideRayLength)
        .field("wideRayAngle", &AICarController::wideRayAngle)
        .field("tightRayAngle", &AICarController::tightRayAngle)
        .field("sensorOffset", &AICarController::sensorOffset)
        .field("limitSpeed", &AICarController::limitSpeed)
        .field("maximumSpeed", &AICarController::maximumSpeed)
        .field("smoothedSteer", &AICarController::smoothedSteer)
        .field("steerRate", &AICarController::steerRate)
        .field("nextWaypointPassRadius", &AICarController::nextWaypointPassRadius)
        .field("avoidOffset", &AICarController::avoidOffset)
        .field("cornerSpeedFactor", &AICarController::cornerSpeedFactor)
        .field("stuckTime", &AICarController::stuckTime)
        .field("reverseTime", &AICarController::reverseTime)
        .field("sensorInterval", &AICarController::sensorInterval);
  }

 private:
  enum Ray { kForward, kTightLeft, kTightRight, kWideLeft, kWideRight, kSideLeft, kSideRight, kRays };
  void Sense();
  // 0 (nothing within the ray) .. 1 (touching), per ray.
  float closeness_[kRays] = {};
  void Drive(float dt);
  void Hold();

  Ref<CarController> car_;
  bool joined_ = false;     // the path's nearest waypoint was picked
  int step_ = 0;            // fixed steps run, for the sensors' cycle
  float stuckFor_ = 0;      // s
  float reversingFor_ = 0;  // s left of backing off
  float steer_ = 0;         // -1..1, what the car was last given
  float avoidSide_ = 0;     // -1 passing left of an obstacle, 1 right, 0 none
  float avoidFor_ = 0;      // s left of keeping to that side
  Vec3 avoidPoint_;         // where the straight ray last saw what is being passed
  Vec3 forwardHit_;         // the straight ray's last hit
};

}  // namespace dw
