#pragma once
// A start or end area of a delivery mission: a child of the mission object, counting the
// player's car (any collider tagged "Player").
#include "missions/MissionArea.h"
#include "platform/data/Reflection.h"

namespace dw {

class MissionScript;

class DeliveryArea : public MissionArea {
 public:
  Ref<GameObject> missionParent;  // the object carrying the MissionScript; unset: this area's parent

  void Awake() override;

  template <class T>
  static void ReflectArea(T& t) {
    t.field("missionParent", &DeliveryArea::missionParent);
  }

 protected:
  MissionScript* mission() const;
  bool Qualifies(const Collider& other) const override { return IsPlayerCollider(other); }
};

}  // namespace dw
