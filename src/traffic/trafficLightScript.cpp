/*
 * Makes the light's plain data holder a component, without adding behaviour.
 */
#include "traffic/trafficLightScript.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(trafficLightScript)

}  // namespace dw
