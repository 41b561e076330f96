#pragma once
// How scene data names render assets:
//   texture        "textures/grid.png" (a path under data/; the same path is one shared texture;
//                  std::shared_ptr<Texture2D> fields read through gui/TextureAsset.h's codec and
//                  cache, which the render assets share)
//   render texture { "width": 256, "height": 256, "depth": 24, "format": "ARGBHalf" | "ARGB32" }
//                  or a path to a JSON file of that shape (shared, so a camera and a material
//                  can name the same target)
//   cube texture   { "size": 128, "depth": 24, "color": [r, g, b] } or a path to such a file
//   material       "materials/carpaint.json" (shared) or an inline object
//                  { "shader": "standard", "renderQueue": 3000, "_Color": [1, 0, 0], "_MainTex": "textures/x.png",
//                    "_IllumAmount": 1.5, "_Cube": { "size": 16, "color": [0.4, 0.5, 0.6] } }
//   shader         "standard" (data/shaders/standard.glsl)
//   mesh           a primitive "cube" | "plane" | "sphere" | "cylinder" | "ramp" | "quad",
//                  a path "meshes/x.json" ({ "vertices": [[x,y,z]...], "triangles": [...],
//                  "normals", "uv", "colors" optional}), or a generator
//                  { "primitive": "sphere", "segments": 24 } /
//                  { "generator": "carBody", "part": "body" | "cabin" | "wheel", ...CarBodySpec fields }
//                  (generated meshes with equal settings are one shared mesh)
#include <memory>

#include "platform/data/Reflection.h"

namespace dw {

class Texture;
class Texture2D;
class RenderTexture;
class Cubemap;
class Material;
class Mesh;
class Shader;

template <>
struct FieldCodec<std::shared_ptr<Texture>> {
  static void Read(const Json& j, std::shared_ptr<Texture>& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<std::shared_ptr<RenderTexture>> {
  static void Read(const Json& j, std::shared_ptr<RenderTexture>& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<std::shared_ptr<Cubemap>> {
  static void Read(const Json& j, std::shared_ptr<Cubemap>& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<std::shared_ptr<Material>> {
  static void Read(const Json& j, std::shared_ptr<Material>& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
  static void Read(const Json& j, std::shared_ptr<Mesh>& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<std::shared_ptr<Shader>> {
  static void Read(const Json& j, std::shared_ptr<Shader>& v, LoadContext& ctx, const std::string& p);
};

}  // namespace dw
