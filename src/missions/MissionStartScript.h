#pragma once
// The start area ("Start") of a delivery mission: the player's car inside it is what offers
// the mission.
#include "missions/DeliveryArea.h"

namespace dw {

class MissionStartScript : public DeliveryArea {
 public:
  static void Reflect(auto& t) { ReflectArea(t); }

 protected:
  void Touch(GameObject* collider) override;
};

}  // namespace dw
