#include "play/setTargetCar.h"

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/Prefs.h"
#include "game/PrefKeys.h"
#include "play/followTargetCar.h"

namespace dw {

DW_COMPONENT(setTargetCar)

void setTargetCar::Start() {
  Prefs& prefs = world().service<Prefs>();
  if (!prefs.HasKey(keys::kCarIndex)) return;
  const int index = prefs.GetInt(keys::kCarIndex);
  auto* follow = GetComponent<followTargetCar>();
  // A stored index this scene has no car for leaves the camera as it is.
  if (!follow || index < 0 || index >= static_cast<int>(cars.size())) return;
  if (GameObject* car = cars[static_cast<size_t>(index)].get()) follow->target = &car->transform();
}

}  // namespace dw
