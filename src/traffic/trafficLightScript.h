#pragma once
// A traffic light's parts: its barrier and its three lamps. It switches nothing; traffic stops
// at whatever the scene tags "stopSign", so a closed barrier is that tag on the barrier.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class trafficLightScript : public Behaviour {
 public:
  Ref<GameObject> barrier;
  Ref<GameObject> redLight;
  Ref<GameObject> yellowLight;
  Ref<GameObject> greenLight;
  int startDelay = 0;
  int lightStatus = 0;

  static void Reflect(auto& t) {
    t.field("barrier", &trafficLightScript::barrier)
        .field("redLight", &trafficLightScript::redLight)
        .field("yellowLight", &trafficLightScript::yellowLight)
        .field("greenLight", &trafficLightScript::greenLight)
        .field("startDelay", &trafficLightScript::startDelay)
        .field("lightStatus", &trafficLightScript::lightStatus);
  }
};

}  // namespace dw
