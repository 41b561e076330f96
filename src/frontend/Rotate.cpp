/*
 * Start adds a random multiple of speed once; Update then adds speed scaled by the frame's
 * duration.
 */
#include "frontend/Rotate.h"

#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(Rotate)

void Rotate::Start() { transform().Rotate(speed * world().random().Value()); }

void Rotate::Update() { transform().Rotate(speed * time().deltaTime); }

}  // namespace dw
