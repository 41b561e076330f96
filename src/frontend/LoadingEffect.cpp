/*
 * Advances the spinner's angle by frame time and draws it while loading is on; switching it off
 * keeps the angle.
 */
#include "frontend/LoadingEffect.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TextureAsset.h"

namespace dw {

DW_COMPONENT_NAMED(LoadingEffect, "Loading Effect")

void LoadingEffect::Update() {
  if (loading) rotAngle += rotSpeed * time().deltaTime;
}

void LoadingEffect::OnGUI() {
  if (!loading) return;
  Gui& gui = Gui::Of(*this);
  const float W = static_cast<float>(gui.screenWidth()), H = static_cast<float>(gui.screenHeight());
  const Vec2 c{W / 2 + offset.x, H / 2 + offset.y};
  // Drops whole turns, so 725 degrees draws as 5. The pivot is the texture's own centre, so it
  // spins in place.
  gui.RotateAroundPivot(std::fmod(rotAngle, 360.0f), c);
  gui.DrawTexture({c.x - size * 0.5f, c.y - size * 0.5f, size, size}, loadingTexture.get());
}

}  // namespace dw
