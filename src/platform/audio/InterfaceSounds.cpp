/*
 * Lends its clip to the world's Audio as the button click while enabled.
 */
#include "platform/audio/InterfaceSounds.h"

#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(InterfaceSounds)

void InterfaceSounds::OnEnable() { world().service<Audio>().clickClip = click; }

void InterfaceSounds::OnDisable() {
  // Clears the slot only if it still holds this clip, so a different one installed since stays.
  if (Audio* a = world().findService<Audio>(); a && a->clickClip == click) a->clickClip = nullptr;
}

}  // namespace dw
