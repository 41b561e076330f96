#include "platform/core/Random.h"

namespace dw {

void Random::Seed(uint64_t seed) {
  state_ = 0;
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += seed;
  NextU32();
}

uint32_t Random::NextU32() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  auto span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
  // Rejection removes the modulo bias of the top partial block.
  uint32_t limit = UINT32_MAX - UINT32_MAX % span;
  uint32_t r;
  do r = NextU32();
  while (r >= limit);
  return static_cast<int>(lo + static_cast<int64_t>(r % span));
}

// 24 random bits over 2^24 - 1: every float step of [0, 1] with both ends reachable, in float
// arithmetic (a dent draws one point per moved vertex, so this sits on a hot path).
float Random::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f); }

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

Vec3 Random::InsideUnitSphere() {
  for (;;) {
    Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.SqrMagnitude() <= 1.0f) return p;
  }
}

Vec2 Random::InsideUnitCircle() {
  for (;;) {
    Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y <= 1.0f) return p;
  }
}

}  // namespace dw
