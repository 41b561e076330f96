#pragma once
// FNV-1a over positions in millimetres and rotations in thousandths, so a run's hash reads what
// a player could see move, not the last bits of a float. Seeded runs pin or compare it.
#include <cmath>
#include <cstdint>

namespace dw::test {

struct PoseHash {
  uint64_t h = 1469598103934665603ull;
  void Add(float v, float scale) {
    const int64_t q = std::llround(static_cast<double>(v) * scale);
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint64_t>(q >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  }
};

}  // namespace dw::test
