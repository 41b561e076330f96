#pragma once
// A delivery mission: driving into its start area offers it; Yes hides every other mission of
// the run, shows the end area and points the compass there; driving into the end area shows
// the end dialog, whose button pays the reward and offers every mission again. No time limit,
// no failure: a running delivery ends only through its end dialog.
//
// The object carries two children with trigger areas, "Start" (MissionStartScript) and "End"
// (MissionEndtScript), and sits in its vehicle's mission group tagged "mission".
#include "missions/MissionDialogs.h"

namespace dw {

class MissionScript : public MissionDialogs {
 public:
  Ref<GameObject> missionStart;  // the child "Start", found at start
  Ref<GameObject> missionEnd;    // the child "End", found at start
  Ref<GameObject> compas;        // the object named "compas", found on creation

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  void ButtonStartMissionYesClick();
  void ButtonStartMissionNoClick();
  void ButtonEndMissionClick();

  static void Reflect(auto& t) {
    ReflectDialogs(t);
    t.op("ButtonStartMissionYesClick", &MissionScript::ButtonStartMissionYesClick)
        .op("ButtonStartMissionNoClick", &MissionScript::ButtonStartMissionNoClick)
        .op("ButtonEndMissionClick", &MissionScript::ButtonEndMissionClick);
  }
};

}  // namespace dw
