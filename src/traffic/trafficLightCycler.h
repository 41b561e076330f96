#pragma once
// Runs the traffic light described by the trafficLightScript beside it: green, yellow, red and
// round again, one lamp lit at a time. Only while red is the barrier there for traffic: tagged
// "stopSign" with its colliders on. Otherwise it is untagged and its colliders are off, so a
// car's look-ahead ray passes it and still sees the car in front beyond the light.
#include "platform/core/Behaviour.h"

namespace dw {

class trafficLightScript;

class trafficLightCycler : public Behaviour {
 public:
  enum Phase { kGreen = 0, kYellow = 1, kRed = 2 };  // written to trafficLightScript.lightStatus

  float greenTime = 10;  // s
  float yellowTime = 2;  // s
  float redTime = 10;    // s

  // The phase at a time (s) from the start of the scene, with the light's startDelay (s) as
  // how far into its cycle it starts, so that the crossing streets of a junction take turns.
  Phase PhaseAt(double time, int startDelay) const;

  void Start() override;
  void FixedUpdate() override;

  static void Reflect(auto& t) {
    t.field("greenTime", &trafficLightCycler::greenTime)
        .field("yellowTime", &trafficLightCycler::yellowTime)
        .field("redTime", &trafficLightCycler::redTime);
  }

 private:
  void Show(trafficLightScript& light, Phase phase);
  int shown_ = -1;  // the phase on display; -1 before the first
};

}  // namespace dw
