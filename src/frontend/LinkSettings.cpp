#include "frontend/LinkSettings.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"

namespace dw {

void FieldCodec<WebAddress>::Read(const Json& j, WebAddress& v, LoadContext& ctx, const std::string& p) {
  if (!j.is_string()) ctx.Fail(p, "expected a web address, got " + DescribeJson(j));
  std::string url = j.get<std::string>();
  if (!url.empty() && url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
    ctx.Fail(p, "expected an address starting with https:// or http://, got " + DescribeJson(j));
  v.url = std::move(url);
}

std::string LinkSettings::PromotedURL(const std::string& gameName) const {
  for (const PromotedGame& g : promoted)
    if (g.gameName == gameName) return g.url.url;
  return {};
}

namespace {
struct LoadedLinks {
  LinkSettings links;
  explicit LoadedLinks(World& world) {
    DataFiles& files = world.service<DataFiles>();
    const auto path = files.root() / "settings.json";
    if (!std::filesystem::exists(path)) return;
    try {
      const Json doc = files.ReadJson(path);
      if (!doc.is_object() || !doc.contains("links")) return;
      LoadContext ctx{world, files.DisplayName(path), {}, {}, nullptr, {}};
      FieldCodec<LinkSettings>::Read(doc["links"], links, ctx, "/links");
    } catch (const DataError& e) {
      Log::Error(std::string(e.what()) + "; the store links stay closed");
      links = {};
    }
  }
};
}  // namespace

const LinkSettings& Links(World& world) { return world.service<LoadedLinks>().links; }

}  // namespace dw
