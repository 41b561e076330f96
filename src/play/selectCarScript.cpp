#include "play/selectCarScript.h"

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "game/PrefKeys.h"
#include "play/followTargetCar.h"

namespace dw {

DW_COMPONENT(selectCarScript)

void selectCarScript::Start() {
  // Only whether a choice was ever made counts; which car is the scene's own field.
  if (!world().service<Prefs>().HasKey(keys::kCarIndex)) return;
  auto* follow = camera ? camera->GetComponent<followTargetCar>() : nullptr;
  if (!follow || carIndex < 0 || carIndex >= static_cast<int>(cars.size())) return;
  if (GameObject* car = cars[static_cast<size_t>(carIndex)].get()) follow->target = &car->transform();
}

}  // namespace dw
