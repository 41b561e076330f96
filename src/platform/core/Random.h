#pragma once
// The one seedable generator every random draw of the game comes from, so a run with a fixed
// seed repeats itself on the same build. PCG32 (O'Neill 2014): small state, good statistics,
// and the same sequence on every compiler, unlike the standard library's distributions.
#include <cstdint>

#include "platform/core/Math.h"

namespace dw {

class Random {
 public:
  explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  // Whole number in [lo, hi); lo when hi <= lo.
  int Range(int lo, int hi);
  // Real number in [lo, hi] (both ends reachable).
  float Range(float lo, float hi);
  // Real number in [0, 1].
  float Value();
  // Uniform point inside or on the unit sphere.
  Vec3 InsideUnitSphere();
  Vec2 InsideUnitCircle();

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace dw
