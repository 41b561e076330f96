/*
 * Reads and looks up the store addresses, checking each one's scheme as it is read.
 */
#include "frontend/LinkSettings.h"

#include "platform/core/World.h"
#include "platform/data/FieldCodecs.h"
#include "platform/data/Settings.h"

namespace dw {

void FieldCodec<WebAddress>::Read(const Json& j, WebAddress& v, LoadContext& ctx, const std::string& p) {
  if (!j.is_string()) ctx.Fail(p, "expected a web address, got " + DescribeJson(j));
  std::string url = j.get<std::string>();
  // rfind with position 0 can match only at the very start, so this is a prefix test; it is
  // case-sensitive.
  if (!url.empty() && url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
    ctx.Fail(p, "expected an address starting with https:// or http://, got " + DescribeJson(j));
  v.url = std::move(url);
}

std::string LinkSettings::PromotedURL(const std::string& gameName) const {
  // The name must match exactly, and the first of two equal names wins.
  for (const PromotedGame& g : promoted)
    if (g.gameName == gameName) return g.url.url;
  return {};
}

const LinkSettings& Links(World& world) { return world.service<Settings>().Section<LinkSettings>("links"); }

}  // namespace dw
