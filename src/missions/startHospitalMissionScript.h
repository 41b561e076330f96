#pragma once
// The hospital's start area: the player's ambulance driving in draws one of the hospital's
// missions at random and offers it (the offer itself waits while another mission runs).
#include <vector>

#include "missions/MissionArea.h"
#include "platform/data/Reflection.h"

namespace dw {

class startHospitalMissionScript : public MissionArea {
 public:
  std::vector<Ref<GameObject>> missions;  // the ambulance missions served from here
  int missionIndex = 0;                   // the mission last drawn
  Ref<GameObject> mainSceneObject;        // found at start

  void Start() override;

  static void Reflect(auto& t) { t.field("missions", &startHospitalMissionScript::missions); }

 protected:
  bool Qualifies(const Collider& other) const override { return IsPlayerAmbulance(other); }
  void Touch(GameObject* collider) override;

 private:
  void Draw();
};

}  // namespace dw
