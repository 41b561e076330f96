#pragma once
// The way into the paint showroom and out of it. In the garage its OpenShowroomClick (the main
// panel's paint-shop button) loads the showroom; in the showroom it draws a back button in the
// top right corner (Esc does the same), which opens the garage on its main panel again.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/Reflection.h"

namespace dw {

class paintShowroomScript : public Behaviour {
 public:
  std::string showroomScene = "paintShowroom";
  std::string garageScene = "garage";
  bool inShowroom = false;  // draws the back button
  LangText backText;
  Ref<GameObject> car;      // the car on show: it stands still, nobody drives it

  void OpenShowroomClick();
  void BackClick();

  void Start() override;
  void Update() override;
  void OnGUI() override;

  static void Reflect(auto& t) {
    t.field("showroomScene", &paintShowroomScript::showroomScene)
        .field("garageScene", &paintShowroomScript::garageScene)
        .field("inShowroom", &paintShowroomScript::inShowroom)
        .field("backText", &paintShowroomScript::backText)
        .field("car", &paintShowroomScript::car)
        .op("OpenShowroomClick", &paintShowroomScript::OpenShowroomClick)
        .op("BackClick", &paintShowroomScript::BackClick);
  }
};

}  // namespace dw
