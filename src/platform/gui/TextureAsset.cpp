/*
 * Resolves texture paths in scene data to shared textures through a cache, and reports a path that
 * cannot be loaded against the field that named it.
 */
#include "platform/gui/TextureAsset.h"

#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"

namespace dw {

std::shared_ptr<Texture2D> TextureCache::Load(const std::string& dataPath, std::string* error) {
  // The key is the path text as written, so two spellings of one file load as two textures.
  if (auto it = loaded_.find(dataPath); it != loaded_.end()) return it->second;
  std::string why;
  auto tex = Texture2D::Load(world_.service<DataFiles>().root() / dataPath, &why);
  if (!tex) {
    if (error) *error = why.empty() ? "cannot read " + dataPath : why;
    return nullptr;
  }
  tex->name = dataPath;
  // Failures return before this, so a path that could not be read is tried again next time.
  loaded_[dataPath] = tex;
  return tex;
}

void FieldCodec<std::shared_ptr<Texture2D>>::Read(const Json& j, std::shared_ptr<Texture2D>& v, LoadContext& ctx,
                                                  const std::string& p) {
  if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) ctx.Fail(p, "expected a texture path under data/, got " + DescribeJson(j));
  std::string error;
  v = ctx.world.service<TextureCache>().Load(j.get<std::string>(), &error);
  if (!v) ctx.Fail(p, "no texture \"" + j.get<std::string>() + "\" (" + error + ")");
}

}  // namespace dw
