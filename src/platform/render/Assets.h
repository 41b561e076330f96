#pragma once
// The render assets of one world, loaded from data/ by path and shared: two objects naming
// the same texture, material or generated mesh get the same object. Errors are one line
// naming the file (or the generator) and what was wrong; the scene codecs turn them into
// DataErrors at the field that named the asset.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/data/Reflection.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace dw {

class World;

class Assets {
 public:
  explicit Assets(World& world);

  // Throw DataError (file, pointer inside it, what was expected).
  std::shared_ptr<Texture2D> LoadTexture(const std::string& path);
  std::shared_ptr<Material> LoadMaterial(const std::string& path);
  std::shared_ptr<RenderTexture> LoadRenderTexture(const std::string& path);
  std::shared_ptr<Cubemap> LoadCubemap(const std::string& path);
  std::shared_ptr<Mesh> LoadMesh(const std::string& pathOrPrimitive);
  // A generated mesh from its settings (see RenderCodecs.h); one mesh per distinct settings.
  std::shared_ptr<Mesh> GenerateMesh(const Json& settings, const std::string& file, const std::string& ptr);

  // From JSON values as scene data writes them; `file`/`ptr` locate errors.
  std::shared_ptr<Material> MaterialFromJson(const Json& j, const std::string& file, const std::string& ptr);
  static std::shared_ptr<RenderTexture> RenderTextureFromJson(const Json& j, const std::string& file, const std::string& ptr);
  static std::shared_ptr<Cubemap> CubemapFromJson(const Json& j, const std::string& file, const std::string& ptr);

 private:
  std::string Full(const std::string& path) const;
  World& world_;
  std::unordered_map<std::string, std::shared_ptr<Material>> materials_;
  std::unordered_map<std::string, std::shared_ptr<RenderTexture>> renderTextures_;
  std::unordered_map<std::string, std::shared_ptr<Cubemap>> cubemaps_;
  std::unordered_map<std::string, std::shared_ptr<Mesh>> meshes_;
};

}  // namespace dw
