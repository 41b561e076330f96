/*
 * Has no method bodies, because the marker holds no state.
 */
#include "missions/waterScript.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(waterScript)

}  // namespace dw
