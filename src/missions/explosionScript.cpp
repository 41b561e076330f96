#include "missions/explosionScript.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

DW_COMPONENT(explosionScript)

void explosionScript::OnTriggerEnter(Collider& other) {
  // Only the player's colliders count as entries, so a bot's boxes never fill the count.
  if (!other.gameObject().CompareTag("Player")) return;
  if (!inside_.Enter(other) || explosionTemplate.empty()) return;
  world().service<SceneManager>().Instantiate(explosionTemplate.name, transform().position(), transform().rotation());
}

void explosionScript::OnTriggerExit(Collider& other) { inside_.Exit(other); }

void explosionScript::OnDisable() { inside_.Clear(); }

}  // namespace dw
