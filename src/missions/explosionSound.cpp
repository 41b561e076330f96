/*
 * Has no method bodies, because the marker carries neither fields nor behaviour.
 */
#include "missions/explosionSound.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(explosionSound)

}  // namespace dw
