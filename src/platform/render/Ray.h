#pragma once
#include "platform/core/Math.h"

namespace dw {

// A half-line: where it starts and which way it goes (unit length).
struct Ray {
  Vec3 origin;
  Vec3 direction{0, 0, 1};
};

}  // namespace dw
