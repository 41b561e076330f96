/*
 * Fades a car's paint and glow materials towards target colours chosen by on-screen buttons. The
 * buttons drawn in OnGUI change targets, and Update calls Fade, which moves each material part of
 * the way there every frame. The materials' current colours also serve as state: both the paint
 * button and the glow cycle look them up to find the next entry.
 */
#include "vehicle/ChangeColors.h"

#include "frontend/MouseOrbit.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"

namespace dw {

DW_COMPONENT(ChangeColors)

namespace {

void FadeFloat(Material* m, const char* name, float target, float factor) {
  if (m) m->SetFloat(name, Mathf::Lerp(m->GetFloat(name), target, factor));
}

void FadeColor(Material* m, const char* name, Color target, float factor) {
  if (m) m->SetColor(name, Color::Lerp(m->GetColor(name), target, factor));
}

}  // namespace

void ChangeColors::Start() {
  colorPaint = front1;
  backcolorPaint = back1;
  curIllum = 1.8f;
}

// Any value other than min drops to min, including the 1.8 set by Start.
void ChangeColors::IllumButton() { curIllum = curIllum != min ? min : max; }

void ChangeColors::PaintButton() {
  if (!carpaint) return;
  const Color now = carpaint->GetColor("_Color");
  const auto fronts = Fronts(), backs = Backs();
  for (size_t k = 0; k < fronts.size(); ++k)
    if (Approximately(now, fronts[k])) {
      // Front and back advance together to stay a pair; index 5 wraps to 0.
      colorPaint = fronts[(k + 1) % 6];
      backcolorPaint = backs[(k + 1) % 6];
      return;
    }
  // Between two pairs: the paint is still fading; the press waits for it to arrive.
}

// Each factor is a share of the remaining gap, so fades slow down as they arrive: at dt 0.02 the
// paint closes 0.16 of it.
void ChangeColors::Fade(float dt) {
  FadeFloat(illumMat.get(), "_IllumAmount", curIllum, 2 * dt);
  FadeFloat(illumMat2.get(), "_IllumAmount", curIllum, dt);

  if (!lerpColors) {
    color = color2nd = defColor;
  } else if (illumMat) {
    // The first material steers both glows; between entries nothing matches and the old targets
    // stay.
    const Color now = illumMat->GetColor("_IllumColor");
    const auto cycle = Cycle();
    for (size_t k = 0; k < cycle.size(); ++k) {
      // The default glow colour stands in for the first of the cycle.
      const bool match = Approximately(now, cycle[k]) || (k == 0 && Approximately(now, defColor));
      if (match) {
        color = cycle[(k + 1) % 6];
        // The second glow runs two entries ahead: k = 4 gives entries 5 and 1.
        color2nd = cycle[(k + 3) % 6];
        break;
      }
    }
  }
  FadeColor(illumMat.get(), "_IllumColor", color, 6 * dt);
  FadeColor(illumMat2.get(), "_IllumColor", color2nd, 6 * dt);

  FadeColor(carpaint.get(), "_Color", colorPaint, 8 * dt);
  FadeColor(carpaint.get(), "_BackColor", backcolorPaint, 4 * dt);
  for (Material* m : {paint1.get(), paint2.get(), paint3.get()}) FadeColor(m, "_Color", colorPaint * 0.3f, 2 * dt);
}

void ChangeColors::Update() { Fade(time().deltaTime); }

void ChangeColors::OnGUI() {
  Gui& gui = Gui::Of(*this);
  gui.matrix = GuiMatrix::Identity();  // raw screen pixels
  const float h = static_cast<float>(gui.screenHeight());
  if (gui.Button({10, h - 40, 140, 30}, "Illumination More/Less")) IllumButton();
  if (gui.Button({160, h - 40, 140, 30}, "Illumination Color")) IllumColorButton();
  if (gui.Button({310, h - 40, 140, 30}, "Car Paint Color")) PaintButton();
  gui.Label({10, 10, 360, 30}, "Press Right-click to Rotate Camera(Scroll wheel to Zoom)");
  if (lerpColors) gui.Label({10, 40, 360, 30}, "Illuminations-colors changing!");
  // The camera orbits only while the button is held.
  if (MouseOrbit* o = orbitCam.get()) o->SetEnabled(world().service<Input>().GetKey("mouse 1"));
}

}  // namespace dw
