#pragma once
// The floor the mesh benchmarks measure against: one copy of a mesh's whole vertex data
// (positions, normals, UVs), as a re-upload or a dent pass would at the very least touch it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/render/Mesh.h"

namespace dw::bench {

// One copy of every stream into a buffer of its own. The streams are taken as they stand when
// the copy is made (their normals brought up to date then), and later copies read the same
// memory without asking the mesh again: a copy must not do the normal pass a dent left for
// the next draw.
class VertexCopy {
 public:
  explicit VertexCopy(const Mesh& m)
      : n_(m.vertices().size()), positions_(m.vertices().data()), normals_(m.normals().data()),
        uv_(m.uv().data()), dst_(bytes()) {}
  size_t bytes() const { return n_ * (sizeof(Vec3) * 2 + sizeof(Vec2)); }
  void Run() {
    uint8_t* o = dst_.data();
    std::memcpy(o, positions_, n_ * sizeof(Vec3));
    std::memcpy(o + n_ * sizeof(Vec3), normals_, n_ * sizeof(Vec3));
    std::memcpy(o + n_ * sizeof(Vec3) * 2, uv_, n_ * sizeof(Vec2));
    benchmark::DoNotOptimize(dst_.data());
    benchmark::ClobberMemory();
  }

 private:
  size_t n_;
  const Vec3* positions_;
  const Vec3* normals_;
  const Vec2* uv_;
  std::vector<uint8_t> dst_;
};

inline void CopyVertexBuffer(benchmark::State& state, const Mesh& m) {
  VertexCopy copy(m);
  for (auto _ : state) copy.Run();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * copy.bytes()));
  state.counters["vertices"] = static_cast<double>(m.vertices().size());
}

}  // namespace dw::bench
