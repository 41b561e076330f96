#pragma once
// Triangle meshes with CPU copies of every stream, so game code (denting, generators) can read
// and change them; the GPU copy is refreshed on the next draw after a change.
//
// Triangles are wound clockwise as seen from their front side (the left-handed convention of
// the scene data); normals point to the front.
//
// The streams are separate GPU buffers, not one interleaved buffer: a dent changes positions
// and normals only, and re-sending just those two is the cheapest re-upload.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace dw {

struct Bounds {
  Vec3 center;
  Vec3 extents;  // half the size
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  bool Contains(Vec3 p) const {
    Vec3 a = min(), b = max();
    return p.x >= a.x && p.y >= a.y && p.z >= a.z && p.x <= b.x && p.y <= b.y && p.z <= b.z;
  }
  void Encapsulate(Vec3 p) {
    Vec3 a = Vec3::Min(min(), p), b = Vec3::Max(max(), p);
    center = (a + b) * 0.5f;
    extents = (b - a) * 0.5f;
  }
};

class Mesh {
 public:
  Mesh() = default;
  ~Mesh();
  // A copy of the CPU data with no GPU objects (each car dents its own copy).
  Mesh(const Mesh& o);
  Mesh& operator=(const Mesh&) = delete;

  std::string name;

  const std::vector<Vec3>& vertices() const { return vertices_; }
  // Brings normals marked stale up to date first (see MarkNormalsStale).
  const std::vector<Vec3>& normals() const {
    if (staleAll_ || !staleNormals_.empty()) UpdateStaleNormals();
    return normals_;
  }
  const std::vector<Vec2>& uv() const { return uv_; }
  const std::vector<Color>& colors() const { return colors_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  // Each setter marks its stream for re-upload. Streams other than positions may be empty or
  // must match the vertex count.
  void SetVertices(std::vector<Vec3> v);
  void SetNormals(std::vector<Vec3> n);
  void SetUV(std::vector<Vec2> uv);
  void SetColors(std::vector<Color> c);
  // For edits in place: write through these, then MarkDirty.
  std::vector<Vec3>& editVertices() { return vertices_; }

  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void SetSubMeshCount(int n);
  // Three indices per triangle.
  void SetTriangles(std::vector<uint32_t> indices, int subMesh = 0);
  const std::vector<uint32_t>& GetTriangles(int subMesh = 0) const;
  // Every submesh's indices in one list.
  std::vector<uint32_t> triangles() const;

  // Area-weighted vertex normals from the triangles (vertices shared by triangles are smoothed;
  // split vertices keep hard edges).
  void RecalculateNormals();
  // The same, for a mesh whose other vertices kept their places: only the normals of the
  // triangles around `moved` vertices are redone (a dent touches a patch, not the whole body).
  void RecalculateNormals(const std::vector<uint32_t>& moved);
  // Records that the normals around `moved` vertices no longer fit; they are redone once, when
  // something next reads the normals or draws the mesh. A dent marks, a frame draws: many
  // impacts in one frame cost one normal pass, and a run with nothing drawn pays none.
  void MarkNormalsStale(const std::vector<uint32_t>& moved);
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  // For code that already visited every vertex and knows the box (a dent pass).
  void SetBounds(const Bounds& b) { bounds_ = b; }

  // Everything is re-sent on the next draw.
  void MarkDirty() { dirty_ = kAllStreams; }
  void MarkVerticesDirty() { dirty_ |= kPositions; }
  void MarkNormalsDirty() { dirty_ |= kNormals; }
  void Clear();

  // Binds the vertex array, sending what changed; false on the null device or when empty.
  bool Bind();
  // Draws one submesh with the vertex array bound by Bind.
  void DrawSubMesh(int subMesh);
  // Sends changed streams now (Bind does this too); exposed for the benchmarks.
  void Upload();

 private:
  enum : unsigned { kPositions = 1, kNormals = 2, kUV = 4, kColors = 8, kIndices = 16, kAllStreams = 31 };
  void ReleaseGL();

  void UpdateStaleNormals() const;

  // The normals are a cache of the triangles and positions, brought up to date on reading:
  // hence mutable, with the adjacency they are redone with.
  std::vector<Vec3> vertices_;
  mutable std::vector<Vec3> normals_;
  mutable std::vector<uint32_t> staleNormals_;  // vertices moved since the normals were made
  mutable bool staleAll_ = false;               // too many of them: redo every normal
  std::vector<Vec2> uv_;
  std::vector<Color> colors_;
  std::vector<std::vector<uint32_t>> subMeshes_{1};
  Bounds bounds_;

  mutable unsigned dirty_ = kAllStreams;
  unsigned enabledStreams_ = 0;
  unsigned generation_ = 0;
  unsigned vao_ = 0, ibo_ = 0;
  std::array<unsigned, 4> vbo_{};
  std::array<size_t, 4> vboBytes_{};
  size_t iboBytes_ = 0;
  std::vector<size_t> subMeshOffsets_;  // first index of each submesh in the index buffer

  // Which triangles meet at each vertex (compressed rows: the triangles of vertex v are
  // adjTris_[adjStart_[v] .. adjStart_[v + 1]), each as the offset of its first index in
  // adjIndices_). Built on the first partial normal update, dropped when the triangles change.
  // A partial update trusts that only the vertices it is given moved since the last one (or
  // since the positions were set, or all normals redone).
  void BuildAdjacency() const;
  void RecalculateAllNormals() const;
  void RecalculateNormalsAround(const std::vector<uint32_t>& moved) const;
  mutable std::vector<uint32_t> adjStart_, adjTris_, adjIndices_;
  mutable std::vector<uint32_t> adjStamp_;   // per vertex: touched in this update
  mutable std::vector<uint32_t> faceStamp_;  // per triangle: face normal redone in this update
  // Every triangle's area-weighted normal, kept between updates (made on the first one, and
  // again after the positions were replaced or all normals redone).
  mutable std::vector<Vec3> faceNormal_;
  mutable bool faceNormalsValid_ = false;
  mutable std::vector<uint32_t> touched_;    // this update's vertices, kept for its capacity
  mutable uint32_t adjGeneration_ = 0;
};

}  // namespace dw
