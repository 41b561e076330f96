#pragma once
// The paint showroom's controller: three buttons step the car's paint through six colour
// pairs, switch the lamps' glow between two levels, and start or stop a cycle of glow
// colours; every frame the materials fade towards what was chosen. The materials are the
// car's own shared files, so a paint chosen here is the paint of that car everywhere for the
// rest of the run. The orbit camera turns only while the right mouse button is held.
#include <array>
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"
#include "platform/render/RenderCodecs.h"

namespace dw {

class MouseOrbit;

class ChangeColors : public Behaviour {
 public:
  Ref<MouseOrbit> orbitCam;
  std::shared_ptr<Material> illumMat, illumMat2;
  float min = 1.2f, max = 2.0f;  // the two glow levels
  float curIllum = 1.8f;         // target glow level
  Color defColor;                // glow colour while the cycle is off
  Color color1, color2, color3, color4, color5, color6;  // the glow colour cycle
  Color color, color2nd;         // current glow targets of illumMat and illumMat2
  bool lerpColors = false;
  std::shared_ptr<Material> carpaint;
  std::shared_ptr<Material> paint1, paint2, paint3;
  Color front1, front2, front3, front4, front5, front6;
  Color back1, back2, back3, back4, back5, back6;
  Color colorPaint, backcolorPaint;  // current paint targets

  // What the three buttons do.
  void IllumButton();
  void IllumColorButton() { lerpColors = !lerpColors; }
  void PaintButton();
  // One frame's fades (dt in seconds).
  void Fade(float dt);

  void Start() override;
  void Update() override;
  void OnGUI() override;

  static void Reflect(auto& t) {
    t.field("orbitCam", &ChangeColors::orbitCam)
        .field("illumMat", &ChangeColors::illumMat)
        .field("illumMat2", &ChangeColors::illumMat2)
        .field("min", &ChangeColors::min)
        .field("max", &ChangeColors::max)
        .field("defColor", &ChangeColors::defColor)
        .field("color1", &ChangeColors::color1)
        .field("color2", &ChangeColors::color2)
        .field("color3", &ChangeColors::color3)
        .field("color4", &ChangeColors::color4)
        .field("color5", &ChangeColors::color5)
        .field("color6", &ChangeColors::color6)
        .field("lerpColors", &ChangeColors::lerpColors)
        .field("carpaint", &ChangeColors::carpaint)
        .field("paint1", &ChangeColors::paint1)
        .field("paint2", &ChangeColors::paint2)
        .field("paint3", &ChangeColors::paint3)
        .field("front1", &ChangeColors::front1)
        .field("front2", &ChangeColors::front2)
        .field("front3", &ChangeColors::front3)
        .field("front4", &ChangeColors::front4)
        .field("front5", &ChangeColors::front5)
        .field("front6", &ChangeColors::front6)
        .field("back1", &ChangeColors::back1)
        .field("back2", &ChangeColors::back2)
        .field("back3", &ChangeColors::back3)
        .field("back4", &ChangeColors::back4)
        .field("back5", &ChangeColors::back5)
        .field("back6", &ChangeColors::back6);
  }

 private:
  std::array<Color, 6> Cycle() const { return {color1, color2, color3, color4, color5, color6}; }
  std::array<Color, 6> Fronts() const { return {front1, front2, front3, front4, front5, front6}; }
  std::array<Color, 6> Backs() const { return {back1, back2, back3, back4, back5, back6}; }
};

}  // namespace dw
