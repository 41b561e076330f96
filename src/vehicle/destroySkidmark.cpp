/*
 * Stamps the game time whenever the mark is enabled, then compares its age with lifeTime in the
 * fixed steps and switches off or destroys the object.
 */
#include "vehicle/destroySkidmark.h"

#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(destroySkidmark)

void destroySkidmark::OnEnable() { startTime = static_cast<float>(time().time); }

void destroySkidmark::Start() { startTime = static_cast<float>(time().time); }

void destroySkidmark::FixedUpdate() {
  if (time().time - startTime <= lifeTime) return;
  if (pooled)
    gameObject().SetActive(false);
  else
    world().Destroy(gameObject());
}

}  // namespace dw
