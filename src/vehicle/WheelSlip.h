#pragma once
// How hard a wheel slides on the ground: the larger of its forward and sideways contact slip
// speeds (m/s); 0 in the air. Tyres squeal and mark the road by it.
#include <algorithm>
#include <cmath>

#include "platform/physics/WheelCollider.h"

namespace dw {

inline float SlideSpeed(const WheelCollider& w, WheelHit* hitOut = nullptr) {
  WheelHit hit;
  if (!w.GetGroundHit(hit)) return 0;
  if (hitOut) *hitOut = hit;
  return std::max(std::abs(hit.forwardSlip), std::abs(hit.sidewaysSlip));
}

}  // namespace dw
