/*
 * Holds a mesh's vertex streams and triangles on the CPU, repairs normals after vertices move, and
 * mirrors the data to GL buffers. Setters store data and raise dirty bits; Bind calls Upload,
 * which brings stale normals up to date, sends the marked streams and clears the bits. Normals are
 * rebuilt either in one full pass or around the moved vertices, using adjacency tables built on
 * demand. DrawSubMesh relies on the vertex array Bind left bound and the offsets Upload recorded.
 */
#include "platform/render/Mesh.h"

#include <GL/glew.h>

#include "platform/render/GraphicsDevice.h"

namespace dw {

Mesh::~Mesh() { ReleaseGL(); }

// GL names and adjacency tables are not copied, so the two meshes never share or delete each
// other's buffers.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices_(o.vertices_), normals_(o.normals()), uv_(o.uv_), colors_(o.colors_),
      subMeshes_(o.subMeshes_), bounds_(o.bounds_) {}

void Mesh::SetVertices(std::vector<Vec3> v) {
  vertices_ = std::move(v);
  // The cached face normals came from the old positions. The vertex normals themselves stay until
  // they are set or recalculated.
  faceNormalsValid_ = false;
  dirty_ |= kPositions;
}
void Mesh::SetNormals(std::vector<Vec3> n) {
  normals_ = std::move(n);
  // Normals given explicitly replace any pending recalculation, which would otherwise overwrite
  // them at the next upload.
  staleNormals_.clear();
  staleAll_ = false;
  dirty_ |= kNormals;
}
void Mesh::SetUV(std::vector<Vec2> uv) {
  uv_ = std::move(uv);
  dirty_ |= kUV;
}
void Mesh::SetColors(std::vector<Color> c) {
  colors_ = std::move(c);
  dirty_ |= kColors;
}

void Mesh::SetSubMeshCount(int n) {
  // At least one submesh remains. Shrinking drops the triangles of those cut off.
  subMeshes_.resize(static_cast<size_t>(std::max(1, n)));
  // An empty adjStart_ marks the adjacency as out of date; the next local recalculation sees the
  // wrong size and rebuilds it.
  adjStart_.clear();
  dirty_ |= kIndices;
}

void Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh) {
  if (subMesh < 0) return;
  if (subMesh >= subMeshCount()) SetSubMeshCount(subMesh + 1);
  // Drops an incomplete last triangle: 8 indices become 6.
  indices.resize(indices.size() / 3 * 3);
  subMeshes_[static_cast<size_t>(subMesh)] = std::move(indices);
  adjStart_.clear();
  dirty_ |= kIndices;
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const {
  static const std::vector<uint32_t> none;
  return subMesh >= 0 && subMesh < subMeshCount() ? subMeshes_[static_cast<size_t>(subMesh)] : none;
}

std::vector<uint32_t> Mesh::triangles() const {
  std::vector<uint32_t> all;
  for (auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
  return all;
}

void Mesh::RecalculateNormals() { RecalculateAllNormals(); }

void Mesh::RecalculateNormals(const std::vector<uint32_t>& moved) {
  // Vertices marked earlier may lie outside this patch, so they are settled first.
  if (staleAll_ || !staleNormals_.empty()) UpdateStaleNormals();
  RecalculateNormalsAround(moved);
}

// Postpones the work: several dents between two draws cost one update, made from the positions at
// that time. The caller must list every vertex it moved in place, since faces around unlisted ones
// keep their cached normals.
void Mesh::MarkNormalsStale(const std::vector<uint32_t>& moved) {
  if (staleAll_ || moved.empty()) return;
  // Past half the vertices one full pass is cheaper than the patches, and the list stays
  // bounded however long nothing reads it.
  if (staleNormals_.size() + moved.size() > vertices_.size() / 2) {
    // With 1000 vertices, 450 pending and 60 more make 510, above 500, so the full pass takes
    // over. Repeated entries count each time.
    staleAll_ = true;
    staleNormals_.clear();
  } else {
    staleNormals_.insert(staleNormals_.end(), moved.begin(), moved.end());
  }
  dirty_ |= kNormals;
}

void Mesh::UpdateStaleNormals() const {
  if (staleAll_) {
    RecalculateAllNormals();
    return;
  }
  std::vector<uint32_t> moved;
  // The list is moved out first because RecalculateNormalsAround may fall back to the full pass,
  // which clears staleNormals_ and would empty its own argument.
  moved.swap(staleNormals_);
  RecalculateNormalsAround(moved);
  moved.clear();
  if (staleNormals_.empty()) staleNormals_.swap(moved);  // keeps the list's capacity
}

void Mesh::RecalculateAllNormals() const {
  staleNormals_.clear();
  staleAll_ = false;
  // The full pass does not fill the per-face cache, so the next local pass has to compute all of
  // it.
  faceNormalsValid_ = false;
  std::vector<Vec3> n(vertices_.size());
  const size_t count = vertices_.size();
  for (auto& s : subMeshes_)
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
      uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
      // Triangles that point past the vertex array are skipped instead of read out of bounds.
      if (a >= count || b >= count || c >= count) continue;
      // Clockwise front faces: (b - a) x (c - a) points out of the front. Its length is twice
      // the triangle's area, which weights big faces more than slivers.
      Vec3 f = Vec3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      // For a = (0,0,0), b = (0,1,0), c = (1,0,0) the cross product is (0,0,-1): length 1 for an
      // area of 0.5, facing a viewer on the negative z side.
      n[a] += f, n[b] += f, n[c] += f;
    }
  for (auto& v : n) {
    float m = v.Magnitude();
    // A vertex with no triangles, or whose faces cancel out, has no direction to normalise and
    // gets straight up.
    v = m > 1e-12f ? v / m : Vec3::Up();
  }
  normals_ = std::move(n);
  dirty_ |= kNormals;
}

// Builds a compact vertex-to-triangle table: the triangles of vertex v are adjTris_[adjStart_[v]]
// up to, but not including, adjStart_[v + 1]. Triangles (0,1,2) and (2,1,3) give adjStart_ =
// 0,1,3,5,6 and adjTris_ = 0,0,3,0,3,3, where an entry is the position of a triangle's first index
// in adjIndices_.
void Mesh::BuildAdjacency() const {
  const size_t count = vertices_.size();
  adjIndices_.clear();
  // Triangles with an index out of range are left out, so face numbers here count the kept
  // triangles across all submeshes.
  for (auto& sm : subMeshes_)
    for (size_t i = 0; i + 2 < sm.size(); i += 3)
      if (sm[i] < count && sm[i + 1] < count && sm[i + 2] < count) adjIndices_.insert(adjIndices_.end(), {sm[i], sm[i + 1], sm[i + 2]});
  adjStart_.assign(count + 1, 0);
  // Counting one slot ahead lets the running sum below turn counts into start positions.
  for (uint32_t v : adjIndices_) ++adjStart_[v + 1];
  for (size_t v = 0; v < count; ++v) adjStart_[v + 1] += adjStart_[v];
  adjTris_.assign(adjIndices_.size(), 0);
  // Separate write cursors, because adjStart_ must keep the starts.
  std::vector<uint32_t> fill(adjStart_.begin(), adjStart_.end() - 1);
  for (uint32_t t = 0; t < adjIndices_.size(); t += 3)
    for (uint32_t k = 0; k < 3; ++k) adjTris_[fill[adjIndices_[t + k]]++] = t;
  // Stamps of 0 mean not visited; the first pass raises the generation to 1 before comparing.
  adjStamp_.assign(count, 0);
  faceStamp_.assign(adjIndices_.size() / 3, 0);
  faceNormal_.assign(adjIndices_.size() / 3, Vec3{});
  faceNormalsValid_ = false;
  adjGeneration_ = 0;
}

void Mesh::RecalculateNormalsAround(const std::vector<uint32_t>& moved) const {
  const size_t count = vertices_.size();
  // Without one normal per vertex there is nothing to patch, so the full pass makes them all.
  if (normals_.size() != count) {
    RecalculateAllNormals();
    return;
  }
  // Fails both after the triangles changed, which empties the table, and after the vertex count
  // changed.
  if (adjStart_.size() != count + 1) BuildAdjacency();
  // Every vertex of a triangle that touches a moved vertex gets a new normal: the same sum of
  // area-weighted face normals the full pass makes, over its own triangles only.
  if (++adjGeneration_ == 0) {
    // The counter wrapped to 0. Old stamps could equal a reused number and hide faces, so they are
    // cleared and counting restarts at 1.
    std::fill(adjStamp_.begin(), adjStamp_.end(), 0);
    std::fill(faceStamp_.begin(), faceStamp_.end(), 0);
    adjGeneration_ = 1;
  }
  // After new positions or a full pass the whole cache is filled once; later patches redo just the
  // faces they touch.
  if (!faceNormalsValid_) {
    for (size_t f = 0; f * 3 < adjIndices_.size(); ++f) {
      const uint32_t* c = &adjIndices_[f * 3];
      faceNormal_[f] = Vec3::Cross(vertices_[c[1]] - vertices_[c[0]], vertices_[c[2]] - vertices_[c[0]]);
    }
    faceNormalsValid_ = true;
  }
  // Only the faces around a moved vertex changed: their normals are redone, once each, and
  // every vertex of theirs sums its faces' normals again.
  std::vector<uint32_t>& touched = touched_;
  touched.clear();
  for (uint32_t m : moved) {
    if (m >= count) continue;
    for (uint32_t i = adjStart_[m]; i < adjStart_[m + 1]; ++i) {
      const uint32_t t = adjTris_[i], f = t / 3;
      // A face shared by several moved vertices is handled at the first of them.
      if (faceStamp_[f] == adjGeneration_) continue;
      faceStamp_[f] = adjGeneration_;
      const uint32_t* c = &adjIndices_[t];
      faceNormal_[f] = Vec3::Cross(vertices_[c[1]] - vertices_[c[0]], vertices_[c[2]] - vertices_[c[0]]);
      for (uint32_t k = 0; k < 3; ++k)
        if (adjStamp_[c[k]] != adjGeneration_) {
          adjStamp_[c[k]] = adjGeneration_;
          touched.push_back(c[k]);
        }
    }
  }
  // Runs after the loop above has finished, because a vertex's sum can include faces refreshed for
  // a different moved vertex.
  for (uint32_t w : touched) {
    Vec3 n;
    for (uint32_t i = adjStart_[w]; i < adjStart_[w + 1]; ++i) n += faceNormal_[adjTris_[i] / 3];
    float m = n.Magnitude();
    normals_[w] = m > 1e-12f ? n / m : Vec3::Up();
  }
  if (!touched.empty()) dirty_ |= kNormals;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Four running boxes, merged at the end: one box would make every step wait on the last
  // comparison, and a dent recomputes the bounds of a whole body on every impact.
  const size_t n = vertices_.size();
  Vec3 lo[4], hi[4];
  // All four boxes start at the first vertex, so boxes left unused in a mesh of fewer than four
  // vertices do not stretch the result.
  for (int i = 0; i < 4; ++i) lo[i] = hi[i] = vertices_[0];
  size_t k = 0;
  for (; k + 4 <= n; k += 4)
    for (int i = 0; i < 4; ++i) {
      const Vec3& v = vertices_[k + i];
      lo[i] = Vec3::Min(lo[i], v);
      hi[i] = Vec3::Max(hi[i], v);
    }
  // Takes the remainder: of 10 vertices, two rounds cover 0 to 7, and 8 and 9 go into the first
  // box.
  for (; k < n; ++k) lo[0] = Vec3::Min(lo[0], vertices_[k]), hi[0] = Vec3::Max(hi[0], vertices_[k]);
  for (int i = 1; i < 4; ++i) lo[0] = Vec3::Min(lo[0], lo[i]), hi[0] = Vec3::Max(hi[0], hi[i]);
  // Extents are half sizes: x from -1 to 3 gives centre 1 and extent 2.
  bounds_.center = (lo[0] + hi[0]) * 0.5f;
  bounds_.extents = (hi[0] - lo[0]) * 0.5f;
}

void Mesh::Clear() {
  vertices_.clear(), normals_.clear(), uv_.clear(), colors_.clear();
  faceNormalsValid_ = false;
  staleNormals_.clear();
  staleAll_ = false;
  subMeshes_.assign(1, {});
  adjStart_.clear();
  bounds_ = {};
  dirty_ = kAllStreams;
}

// Deletes the names only while the context that made them is live. Under a newer one the same
// numbers may belong to other objects, so they are just forgotten.
void Mesh::ReleaseGL() {
  if (vao_ && generation_ == GraphicsDevice::generation() && GraphicsDevice::available()) {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(4, vbo_.data());
    glDeleteBuffers(1, &ibo_);
  }
  vao_ = ibo_ = 0;
  vbo_.fill(0);
  vboBytes_.fill(0);
  iboBytes_ = 0;
}

namespace {
// Same size: overwrite in place. Otherwise reallocate.
void SendBuffer(GLenum target, unsigned buf, const void* data, size_t bytes, size_t& held) {
  glBindBuffer(target, buf);
  if (bytes == held && bytes > 0)
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
  else
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
  held = bytes;
  ++GraphicsDevice::stats().bufferUploads;
}
}  // namespace

void Mesh::Upload() {
  if (!GraphicsDevice::available()) return;
  if (generation_ != GraphicsDevice::generation()) {
    vao_ = ibo_ = 0;
    vbo_.fill(0);
    vboBytes_.fill(0);
    iboBytes_ = 0;
  }
  if (!vao_) {
    generation_ = GraphicsDevice::generation();
    glGenVertexArrays(1, &vao_);
    glGenBuffers(4, vbo_.data());
    glGenBuffers(1, &ibo_);
    // New buffers hold nothing, so everything must be sent whatever was dirty before.
    dirty_ = kAllStreams;
  }
  // Must come before the dirty test, since refreshing the normals sets their bit.
  if (staleAll_ || !staleNormals_.empty()) UpdateStaleNormals();
  if (!dirty_) return;
  // The attribute layout and the index buffer binding are recorded in this vertex array, so it has
  // to be bound before any stream is sent.
  glBindVertexArray(vao_);
  const size_t n = vertices_.size();
  // Attribute locations: 0 position, 1 normal, 2 uv, 3 colour (the shaders' layout).
  auto stream = [&](int slot, unsigned bit, const void* data, size_t elemBytes, size_t have, int comps) {
    if (!(dirty_ & bit)) return;
    // A stream of another length than the positions is switched off, as a draw could read past its
    // end; Bind supplies a constant instead.
    if (have == n && n > 0) {
      SendBuffer(GL_ARRAY_BUFFER, vbo_[slot], data, n * elemBytes, vboBytes_[slot]);
      glEnableVertexAttribArray(slot);
      glVertexAttribPointer(slot, comps, GL_FLOAT, GL_FALSE, 0, nullptr);
      enabledStreams_ |= 1u << slot;
    } else {
      glDisableVertexAttribArray(slot);
      enabledStreams_ &= ~(1u << slot);
    }
  };
  stream(0, kPositions, vertices_.data(), sizeof(Vec3), vertices_.size(), 3);
  stream(1, kNormals, normals_.data(), sizeof(Vec3), normals_.size(), 3);
  stream(2, kUV, uv_.data(), sizeof(Vec2), uv_.size(), 2);
  stream(3, kColors, colors_.data(), sizeof(Color), colors_.size(), 4);
  if (dirty_ & kIndices) {
    std::vector<uint32_t> all;
    subMeshOffsets_.clear();
    for (auto& s : subMeshes_) {
      // Offsets count indices: submeshes of 6 and 9 start at 0 and 6, and DrawSubMesh turns the 6
      // into byte 24.
      subMeshOffsets_.push_back(all.size());
      all.insert(all.end(), s.begin(), s.end());
    }
    SendBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_, all.data(), all.size() * sizeof(uint32_t), iboBytes_);
  }
  dirty_ = 0;
}

bool Mesh::Bind() {
  if (!GraphicsDevice::available() || vertices_.empty()) return false;
  Upload();
  glBindVertexArray(vao_);
  // A missing stream reads the context's constant attribute, which is not part of the vertex
  // array: set it on every bind so one mesh's absence does not inherit another's value.
  static const float fallback[4][4] = {{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
  // Slot 0 is left out because a mesh without positions has already returned false.
  for (int slot = 1; slot < 4; ++slot)
    if (!(enabledStreams_ & (1u << slot))) glVertexAttrib4fv(slot, fallback[slot]);
  return true;
}

void Mesh::DrawSubMesh(int subMesh) {
  // Also rejects a submesh added since the last upload, which has no offset yet.
  if (subMesh < 0 || subMesh >= subMeshCount() || static_cast<size_t>(subMesh) >= subMeshOffsets_.size()) return;
  const auto& idx = subMeshes_[static_cast<size_t>(subMesh)];
  if (idx.empty()) return;
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(subMeshOffsets_[static_cast<size_t>(subMesh)] * sizeof(uint32_t)));
  auto& st = GraphicsDevice::stats();
  ++st.drawCalls;
  st.triangles += static_cast<long>(idx.size() / 3);
}

}  // namespace dw
