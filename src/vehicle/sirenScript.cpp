/*
 * Holds the component macro for a type without behaviour of its own.
 */
#include "vehicle/sirenScript.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(sirenScript)

}  // namespace dw
