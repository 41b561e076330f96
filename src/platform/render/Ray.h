#pragma once
#include "platform/core/Math.h"

namespace dw {

// A half-line: where it starts and which way it goes (unit length).
struct Ray {
  Vec3 origin;
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace dw
