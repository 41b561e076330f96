#pragma once
// The floor the mesh benchmarks measure against: one copy of a mesh's whole vertex data
// (positions, normals, UVs), as a re-upload or a dent pass would at the very least touch it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/render/Mesh.h"

namespace dw::bench {

inline void CopyVertexBuffer(benchmark::State& state, const Mesh& m) {
  const size_t n = m.vertices().size();
  const size_t bytes = n * (sizeof(Vec3) * 2 + sizeof(Vec2));
  std::vector<uint8_t> dst(bytes);
  for (auto _ : state) {
    uint8_t* o = dst.data();
    std::memcpy(o, m.vertices().data(), n * sizeof(Vec3));
    std::memcpy(o + n * sizeof(Vec3), m.normals().data(), n * sizeof(Vec3));
    std::memcpy(o + n * sizeof(Vec3) * 2, m.uv().data(), n * sizeof(Vec2));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["vertices"] = static_cast<double>(n);
}

}  // namespace dw::bench
