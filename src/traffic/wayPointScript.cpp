#include "traffic/wayPointScript.h"

#include "game/CarCatalogue.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scenes/SceneManager.h"
#include "platform/vehicles/AICarController.h"
#include "platform/vehicles/AIWaypointContainer.h"
#include "platform/vehicles/CarNetSync.h"
#include "play/CarControl.h"
#include "play/GetMobileInput.h"
#include "traffic/attachTriggerToCar.h"
#include "vehicle/sirenScript.h"

namespace dw {

DW_COMPONENT(wayPointScript)

void wayPointScript::Start() {
  if (MeshRenderer* marker = GetComponent<MeshRenderer>()) marker->SetEnabled(false);
  GameObject* ahead = nextTargets.empty() ? nullptr : nextTargets.front().get();
  if (!ahead) return;  // a dead end neither turns nor spawns
  transform().LookAt(ahead->transform().position());

  Random& random = world().random();
  if (random.Range(0, 6) != 1) return;  // one waypoint in six seeds a car
  const std::string name = DrawTemplate(random);
  if (!name.empty()) waypointVhicle = Spawn(name);
}

GameObject* wayPointScript::PickNext(Random& random) const {
  if (nextTargets.empty()) return nullptr;
  return nextTargets[static_cast<size_t>(random.Range(0, static_cast<int>(nextTargets.size())))].get();
}

bool wayPointScript::TakeCheckpoint(GameObject& entered, Random& random, Ref<GameObject>& current,
                                    bool& firstRotation) {
  if (!entered.CompareTag("checkpoint")) return false;
  const wayPointScript* wp = entered.GetComponent<wayPointScript>();
  if (!wp) return false;
  bool turn = false;
  if (firstRotation) {
    if (GameObject* next = wp->PickNext(random)) {
      current = next;
      firstRotation = false;
      turn = true;
    }
  }
  if (!firstRotation && current == &entered)
    if (GameObject* next = wp->PickNext(random)) current = next;
  return turn;
}

std::string wayPointScript::DrawTemplate(Random& random) const {
  // Models are numbered from 1 and every one of 1..botsCount may come, the last included.
  // A bus or an ambulance would offer its mission to whoever bumps it, so cars of a mission
  // group never join the traffic.
  const CarCatalogue& cars = world().service<CarCatalogue>();
  std::vector<int> models;
  for (int index = 0; index < botsCount && cars.Has(index); ++index)
    if (cars[index].missionGroup.empty()) models.push_back(index);
  if (models.empty()) return {};
  return cars.TemplateOf(models[static_cast<size_t>(random.Range(0, static_cast<int>(models.size())))]);
}

GameObject* wayPointScript::Spawn(const std::string& templateName) {
  GameObject* car = world().service<SceneManager>().Instantiate(
      templateName, transform().position() + Vec3{0, 1, 0}, transform().rotation());
  if (!car) return nullptr;

  // Neither the player's input, the derby nor the network may drive it.
  for (CarControl* c : car->GetComponentsInChildren<CarControl>(true)) c->SetEnabled(false);
  for (GetMobileInput* c : car->GetComponentsInChildren<GetMobileInput>(true)) c->SetEnabled(false);
  for (CarNetSync* c : car->GetComponentsInChildren<CarNetSync>(true)) c->SetEnabled(false);
  // The templates are the player's cars and tag every collider "Player": traffic must not
  // read as the player to anyone (look-ahead rays, missions, the police).
  for (Collider* c : car->GetComponentsInChildren<Collider>(true))
    if (c->gameObject().CompareTag("Player")) c->gameObject().tag = "bot";
  for (sirenScript* s : car->GetComponentsInChildren<sirenScript>(true)) s->gameObject().SetActive(false);

  AICarController& ai = car->AddComponent<AICarController>();
  ai.aiMode = AIMode::FollowWaypoints;
  if (GameObject* loop = world().Find("AI_Traffic")) ai.waypointsContainer = loop->GetComponent<AIWaypointContainer>();
  ai.forwardRayLength = 10;
  ai.wideRayLength = 10;
  ai.tightRayLength = 20;
  ai.sideRayLength = 3;
  ai.limitSpeed = true;
  ai.maximumSpeed = 30;
  ai.smoothedSteer = true;
  ai.nextWaypointPassRadius = 5;
  car->AddComponent<attachTriggerToCar>();
  return car;
}

}  // namespace dw
