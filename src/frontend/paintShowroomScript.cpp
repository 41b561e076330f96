/*
 * Moves the player between garage and showroom and keeps the assigned car still. Start immobilises
 * that car wherever the component runs, while the Esc key and the back button work only with
 * `inShowroom` set; both end in BackClick.
 */
#include "frontend/paintShowroomScript.h"

#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/CarController.h"
#include "platform/vehicles/CarNetSync.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scenes/SceneManager.h"
#include "game/CarState.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(paintShowroomScript)

void paintShowroomScript::Start() {
  GameObject* c = car.get();
  if (!c) return;
  // With the controller's control off no input reaches the wheels, whatever feeds it.
  if (auto* cc = c->GetComponent<CarController>()) cc->canControl = false;
  // A kinematic body ignores gravity and collision forces, so the car keeps its pose.
  if (auto* body = c->GetComponent<Rigidbody>()) body->SetKinematic(true);
  if (auto* d = c->GetComponent<CarState>()) d->SetEnabled(false);
  for (CarNetSync* n : c->GetComponentsInChildren<CarNetSync>(true)) n->SetEnabled(false);
}

void paintShowroomScript::OpenShowroomClick() { world().service<SceneManager>().LoadScene(showroomScene); }

void paintShowroomScript::BackClick() {
  // Stored before the load is requested, so the garage finds the panel number when it starts.
  world().service<Prefs>().SetInt(keys::kScene, 0);  // the garage's main panel
  world().service<SceneManager>().LoadScene(garageScene);
}

void paintShowroomScript::Update() {
  if (inShowroom && world().service<Input>().GetKeyDown("escape")) BackClick();
}

void paintShowroomScript::OnGUI() {
  if (!inShowroom) return;
  Gui& gui = Gui::Of(*this);
  // Drops any scaling left on the GUI, so the rectangle below is in screen pixels: 120 wide from w
  // - 130, it ends 10 short of the right edge.
  gui.matrix = GuiMatrix::Identity();
  const float w = static_cast<float>(gui.screenWidth());
  const int language = world().service<Prefs>().GetInt(keys::kLanguage);
  if (gui.Button({w - 130, 10, 120, 34}, backText.Get(language))) BackClick();
}

}  // namespace dw
