/*
 * Needs no method bodies, because the target list is plain data.
 */
#include "missions/targetsScript.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(targetsScript)

}  // namespace dw
