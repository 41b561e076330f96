/*
 * Puts one walker at this node on start and later hands out the next node to walkers that arrive.
 * Start builds the template name from the drawn model number, and pedestrianScript calls PickNext
 * on each arrival.
 */
#include "traffic/pedestrianWaypointScript.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scenes/SceneManager.h"
#include "traffic/pedestrianScript.h"

namespace dw {

DW_COMPONENT(pedestrianWaypointScript)

void pedestrianWaypointScript::Start() {
  if (MeshRenderer* marker = GetComponent<MeshRenderer>()) marker->SetEnabled(false);
  const std::string name = "pedestrian" + std::to_string(DrawModel(world().random())) + "Prefab";
  GameObject* walker = world().service<SceneManager>().Instantiate(name, transform().position(), transform().rotation());
  if (!walker) return;  // the template loader has said which template is missing
  if (pedestrianScript* p = walker->GetComponent<pedestrianScript>())
    p->target = nextWaypoint.empty() ? nullptr : nextWaypoint.front().get();
}

int pedestrianWaypointScript::DrawModel(Random& random) const {
  // Every model may come, the last included; a count below 1 leaves model 1.
  return random.Range(1, pedestrianTypesCount + 1);
}

GameObject* pedestrianWaypointScript::PickNext(Random& random) const {
  if (nextWaypoint.empty()) return nullptr;
  // Range leaves out its upper bound, so three successors give index 0, 1 or 2. An entry whose
  // object is gone gives null too, and pedestrianScript then keeps its old target.
  return nextWaypoint[static_cast<size_t>(random.Range(0, static_cast<int>(nextWaypoint.size())))].get();
}

}  // namespace dw
