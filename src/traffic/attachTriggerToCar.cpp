/*
 * Start creates the trigger at the car's pose and links it back to this car; FixedUpdate then
 * copies position and rotation one way, from car to trigger.
 */
#include "traffic/attachTriggerToCar.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/scenes/SceneManager.h"
#include "traffic/visibleTriggerScript.h"

namespace dw {

DW_COMPONENT(attachTriggerToCar)

void attachTriggerToCar::Start() {
  visibleTrigger = world().service<SceneManager>().Instantiate("visibleTrigger", transform().position(), transform().rotation());
  // The trigger is a separate object, so it learns its car only through this link; a null trigger
  // or one lacking the script is skipped.
  if (visibleTriggerScript* v = visibleTrigger ? visibleTrigger->GetComponent<visibleTriggerScript>() : nullptr) v->car = gameObject();
}

void attachTriggerToCar::FixedUpdate() {
  if (visibleTrigger) visibleTrigger->transform().SetPositionAndRotation(transform().position(), transform().rotation());
}

}  // namespace dw
