#pragma once
// The volume the camera rig carries: traffic cars whose visibility triggers come into it are
// switched on, at most six at a time, and switched off again when they leave it. With the
// "traffic" log topic on (--log traffic) it writes a line for every car it switches on or off and
// for every arrival it turns away, so a drive shows where the traffic comes to life.
#include "platform/core/Behaviour.h"
#include "platform/physics/TriggerOccupancy.h"

namespace dw {

class cameraTriggerScript : public Behaviour {
 public:
  static constexpr int kMaxVisibleBots = 6;

  // Cars this trigger switched on that are still on. An admission that found the car blocked
  // does not count, and a car switched off by any path no longer counts, so the figure never
  // creeps up and shuts the traffic out.
  int visibleBots = 0;

  // A car this trigger admitted went off.
  void Released(const GameObject* car);

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDisable() override { inside_.Clear(); }

  static void Reflect(auto& t) { t.field("visibleBots", &cameraTriggerScript::visibleBots); }

 private:
  void LogCar(const char* what, const GameObject* car) const;
  TriggerOccupancy inside_;  // by body: a trigger of several boxes is one arrival
};

}  // namespace dw
