#pragma once
// Textures named by scene data: a path under data/ ("textures/button.png"), loaded once per
// world and shared by every field that names it. A field left null or "" holds no texture.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/data/Reflection.h"
#include "platform/render/Texture.h"

namespace dw {

class TextureCache {
 public:
  explicit TextureCache(World& world) : world_(world) {}
  // Null with `error` set when the file is missing or unreadable.
  std::shared_ptr<Texture2D> Load(const std::string& dataPath, std::string* error = nullptr);

 private:
  World& world_;
  std::unordered_map<std::string, std::shared_ptr<Texture2D>> loaded_;
};

template <>
struct FieldCodec<std::shared_ptr<Texture2D>> {
  static void Read(const Json& j, std::shared_ptr<Texture2D>& v, LoadContext& ctx, const std::string& p);
};

}  // namespace dw
