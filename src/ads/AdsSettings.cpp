/*
 * Turns the JSON of the ads section into values the scheduler can compare directly: scene names
 * become build indices on loading, so a later check is a plain search for a number.
 */
#include "ads/AdsSettings.h"

#include <algorithm>

#include "platform/data/FieldCodecs.h"
#include "platform/data/Settings.h"
#include "platform/core/World.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

bool SceneList::Contains(int level) const { return std::find(indices.begin(), indices.end(), level) != indices.end(); }

void FieldCodec<SceneList>::Read(const Json& j, SceneList& v, LoadContext& ctx, const std::string& p) {
  if (!j.is_array()) ctx.Fail(p, "expected an array of scene names or build indices, got " + DescribeJson(j));
  SceneManager& scenes = ctx.world.service<SceneManager>();
  const int count = static_cast<int>(scenes.buildList().size());
  // The JSON list replaces the old one instead of adding to it.
  v.indices.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string at = p + "/" + std::to_string(i);
    int index = -1;
    if (j[i].is_string()) {
      index = scenes.BuildIndexOf(j[i].get<std::string>());
      if (index < 0) ctx.Fail(at, "scene " + DescribeJson(j[i]) + " is not in data/build.json");
    } else {
      FieldCodec<int>::Read(j[i], index, ctx, at);
      // With three scenes in the build list, 0 to 2 pass and 3 fails.
      if (index < 0 || index >= count)
        ctx.Fail(at, "build index " + std::to_string(index) + " is outside data/build.json (0 to " + std::to_string(count - 1) + ")");
    }
    v.indices.push_back(index);
  }
}

void FieldCodec<SizeBunnerEnam>::Read(const Json& j, SizeBunnerEnam& v, LoadContext& ctx, const std::string& p) {
  BannerSize s = BannerSize::Banner;
  FieldCodec<BannerSize>::Read(j, s, ctx, p);
  // The cast relies on both enums numbering their sizes alike; velaAds::GetSizeThis casts back the
  // same way.
  v = static_cast<SizeBunnerEnam>(s);
}

}  // namespace dw

namespace dw {

AdsSettings LoadAdsSettings(World& world) {
  // Returned by value, so the scheduler changes only its own copy, as velaAds::Init does when it
  // clears DontHideBannerOnLoadScene.
  if (const AdsSettings* given = world.findService<AdsSettings>()) return *given;  // tests and demos
  return world.service<Settings>().Section<AdsSettings>("ads");
}

}  // namespace dw
