#pragma once
// The end area of an ambulance mission: the player's ambulance inside it is what shows the
// mission's end dialog. Which mission it ends is set when that mission is accepted.
#include "missions/MissionArea.h"
#include "platform/data/Reflection.h"

namespace dw {

class EndHospitalMissionScript : public MissionArea {
 public:
  Ref<GameObject> mission;  // the mission object whose end area this is

  static void Reflect(auto& t) { t.field("mission", &EndHospitalMissionScript::mission); }

 protected:
  bool Qualifies(const Collider& other) const override { return IsPlayerAmbulance(other); }
  void Touch(GameObject* collider) override;
};

}  // namespace dw
