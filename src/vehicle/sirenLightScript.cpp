/*
 * Start finds the renderer and the camera, darkens the lamp and starts the clock; Update then
 * turns the object to the camera and flips the lamp once the current phase has outlasted its time.
 * isLight and startTime carry the phase from frame to frame.
 */
#include "vehicle/sirenLightScript.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/render/MeshRenderer.h"

namespace dw {

DW_COMPONENT(sirenLightScript)

void sirenLightScript::Start() {
  lamp_ = Ref<MeshRenderer>(GetComponent<MeshRenderer>());
  if (!lamp_) Log::Warning("sirenLightScript on " + gameObject().name + ": no mesh renderer to flash");
  if (!camera) {
    if (GameObject* c = world().Find("Camera")) camera = Ref<Transform>(&c->transform());
  }
  if (!camera) Log::Warning("sirenLightScript on " + gameObject().name + ": no camera to face");
  Show(false);
  startTime = static_cast<float>(time().time);
}

// Without a renderer this does nothing, and the timing in Update simply runs on.
void sirenLightScript::Show(bool lit) {
  if (MeshRenderer* r = lamp_.get()) r->SetEnabled(lit);
}

void sirenLightScript::Update() {
  if (Transform* c = camera.get()) transform().LookAt(c->position());
  const float now = static_cast<float>(time().time);
  if (!isLight && now - startTime > stopTime) {
    Show(true);
    isLight = true;
    startTime = now;
  }
  // Timed from the switch just made: a lamp lit in this frame stays lit through it.
  if (isLight && now - startTime > lightTime) {
    Show(false);
    isLight = false;
    startTime = now;
  }
}

}  // namespace dw
