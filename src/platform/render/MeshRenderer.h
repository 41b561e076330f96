#pragma once
// What an object looks like: MeshFilter holds its mesh, MeshRenderer the materials it is drawn
// with (one per submesh; the last repeats for extra submeshes).
#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderCodecs.h"

namespace dw {

class Material;

class MeshFilter : public Behaviour {
 public:
  // The mesh as loaded, possibly shared with other objects. Changing it changes them all.
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> m) {
    mesh_ = std::move(m);
    ownsMesh_ = false;
  }
  // This object's own mesh: a copy of the shared one made on first call, so denting one car
  // leaves the others as they were.
  Mesh* mesh();

  static void Reflect(auto& t) { t.field("mesh", &MeshFilter::mesh_); }

 private:
  std::shared_ptr<Mesh> mesh_;
  bool ownsMesh_ = false;
};

class MeshRenderer : public Behaviour {
 public:
  std::vector<std::shared_ptr<Material>> materials;
  bool castShadows = true;     // a contact shadow under the object (quality permitting)
  bool receiveShadows = true;

  static void Reflect(auto& t) {
    t.field("materials", &MeshRenderer::materials)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows);
  }

  const std::shared_ptr<Material>& sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copy of its first material (made on first call).
  Material* material();

  // The filter on the same object, found once.
  MeshFilter* filter();

  void OnEnable() override;
  void OnDisable() override;

 private:
  MeshFilter* filter_ = nullptr;
  bool ownsMaterial_ = false;
};

}  // namespace dw
