/*
 * Turns a solid collider's entry into one randomly drawn clip played at this object's position,
 * and keeps the other object's name even when there is no clip to play.
 */
#include "vehicle/crashSounds.h"

#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"
#include "game/CarState.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(crashSounds)

void crashSounds::Start() {
  carIndexSaved = world().service<Prefs>().GetInt(keys::kCarIndex);
  if (Transform* p = transform().parent())
    if (CarState* c = p->gameObject().GetComponent<CarState>()) carIndexPresent = c->carIndex;
}

int crashSounds::PickClip() {
  // Leaves before the draw, so an empty list uses up no random number and OnTriggerEnter plays
  // nothing.
  if (sounds.empty()) return -1;
  // Every clip of the list can play, the last one too.
  return world().random().Range(0, static_cast<int>(sounds.size()));
}

void crashSounds::OnTriggerEnter(Collider& other) {
  if (other.isTrigger()) return;
  name = other.gameObject().name;
  if (const int i = PickClip(); i >= 0)
    world().service<Audio>().PlayClipAtPoint(sounds[static_cast<size_t>(i)], transform().position());
}

}  // namespace dw
