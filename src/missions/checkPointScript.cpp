/*
 * Needs no method bodies, since the checkpoint list is plain data.
 */
#include "missions/checkPointScript.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(checkPointScript)

}  // namespace dw
