#pragma once
// A bus stop: the player's bus stopping inside its area (speed reading below 1) lets the
// passengers off and on, pays the stop's fare a second later and puts the stop to rest; the
// stop re-arms 10.5 s after the bus has left. No dialog, no compass: the route is the set of
// stops in the scene. Only a collider object named "bus" of a car the player drives counts.
//
// Counted by body, so a bus of several boxes is one arrival and one departure. Three things
// keep a stop from resting for ever or paying twice:
//   - a bus that left during the one-second wait has its re-arm timer started when the wait
//     ends (its exit, while the stop was still armed, started nothing);
//   - every exit of the bus clears `IsBusInTrigger`, so a bus that crept through is not served
//     later wherever it happens to stop;
//   - one stop has one re-arm timer: the bus leaving again restarts it, and an arrival while
//     the passengers are still getting on is ignored.
#include "platform/core/Behaviour.h"
#include "platform/core/Coroutine.h"
#include "platform/data/Reflection.h"
#include "platform/physics/TriggerOccupancy.h"

namespace dw {

class busStopScript : public Behaviour {
 public:
  static constexpr float kStoppedBelow = 1.0f;  // km/h, the speed reading that counts as stopped
  static constexpr float kServeTime = 1.0f;     // s from the stop to the fare
  static constexpr float kRearmTime = 10.5f;    // s from the bus leaving to the stop re-arming

  Ref<GameObject> peopleIn;   // waiting figures: hidden once served, shown on re-arming
  Ref<GameObject> peopleOut;  // figures off the bus: shown while served, hidden on re-arming
  Ref<GameObject> nextStop;   // scene data; no step reads it
  Ref<GameObject> mainSceneObject;  // found at start
  Ref<GameObject> compas;           // found at start; no step uses it
  Ref<GameObject> bus;              // the collider object of the bus inside
  int missionReward = 2;            // money units per served stop
  bool isActive = true;             // armed, waiting for a bus
  bool IsBusInTrigger = false;      // an armed stop holds a bus not yet served

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDisable() override;

  Coroutine PeopleInOut();
  Coroutine BusOutTrigger(int timer);

  static void Reflect(auto& t) {
    t.field("peopleIn", &busStopScript::peopleIn)
        .field("peopleOut", &busStopScript::peopleOut)
        .field("nextStop", &busStopScript::nextStop)
        .field("missionReward", &busStopScript::missionReward);
  }

 private:
  void StartRearming();
  TriggerOccupancy buses_;
  bool serving_ = false;  // PeopleInOut is running
  int rearmTimer_ = 0;    // the re-arm timer that counts; an older one ends without effect
};

}  // namespace dw
