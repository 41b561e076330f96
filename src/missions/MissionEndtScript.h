#pragma once
// The end area ("End") of a delivery mission: the player's car inside it is what shows the
// end dialog.
#include "missions/DeliveryArea.h"

namespace dw {

class MissionEndtScript : public DeliveryArea {
 public:
  static void Reflect(auto& t) { ReflectArea(t); }

 protected:
  void Touch(GameObject* collider) override;
};

}  // namespace dw
