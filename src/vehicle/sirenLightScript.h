#pragma once
// A siren lamp: lit `lightTime` seconds, dark `stopTime` seconds, over and over while its
// object is active, always turned to face the camera (a flat flare reads as a light from every
// side). Timing is scaled game time, so a paused game freezes the flash.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class MeshRenderer;
class Transform;

class sirenLightScript : public Behaviour {
 public:
  float lightTime = 0.1f;  // s lit
  float stopTime = 0.1f;   // s dark
  bool isLight = false;
  float startTime = 0;     // s of game time at the last switch
  // Unset: the scene's "Camera".
  Ref<Transform> camera;

  void Start() override;
  void Update() override;

  static void Reflect(auto& t) {
    t.field("lightTime", &sirenLightScript::lightTime)
        .field("stopTime", &sirenLightScript::stopTime)
        .field("isLight", &sirenLightScript::isLight)
        .field("camera", &sirenLightScript::camera);
  }

 private:
  void Show(bool lit);
  Ref<MeshRenderer> lamp_;
};

}  // namespace dw
