/*
 * Finds the mission an area reports to: a missionParent already set wins, otherwise the
 * transform's parent is taken on Awake.
 */
#include "missions/DeliveryArea.h"

#include "missions/MissionScript.h"

namespace dw {

void DeliveryArea::Awake() {
  if (!missionParent)
    if (Transform* p = transform().parent()) missionParent = &p->gameObject();
}

MissionScript* DeliveryArea::mission() const {
  return missionParent ? missionParent->GetComponent<MissionScript>() : nullptr;
}

}  // namespace dw
