/*
 * Holds only the DW_COMPONENT line for wayScript, a fieldless marker component.
 */
#include "traffic/wayScript.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(wayScript)

}  // namespace dw
