#pragma once
// The "ads" section of data/settings.json: which scenes show which ads, how long between timed
// ads, the banner's size and place, the ad units, and how the house ads look. A scene is named
// in a list by its name ("garage") or by its index in data/build.json; names are turned into
// indices, and checked, when the settings load.
#include <string>
#include <vector>

#include "platform/ads/Ads.h"
#include "platform/data/Reflection.h"

namespace dw {

struct SceneList {
  std::vector<int> indices;  // build indices, in the order given
  bool Contains(int level) const;
  bool empty() const { return indices.empty(); }
};

template <>
struct FieldCodec<SceneList> {
  static void Read(const Json& j, SceneList& v, LoadContext& ctx, const std::string& p);
};

enum class SizeBunnerEnam { Banner = 0, MediumRectangle = 1, IABBanner = 2, Leaderboard = 3, SmartBanner = 4 };

template <>
struct FieldCodec<SizeBunnerEnam> {
  // The same names as the service's banner sizes, or their index.
  static void Read(const Json& j, SizeBunnerEnam& v, LoadContext& ctx, const std::string& p);
};

// The units of one platform's ad networks. No step of the scheduler reads them: they are where
// a linked network would take its identifiers from.
struct AdUnits {
  std::string banner, interstitial, rewardedVideo, secondNetwork;
  static void Reflect(auto& t) {
    t.field("banner", &AdUnits::banner)
        .field("interstitial", &AdUnits::interstitial)
        .field("rewardedVideo", &AdUnits::rewardedVideo)
        .field("secondNetwork", &AdUnits::secondNetwork);
  }
};

struct GameIds {
  AdUnits Android, IOS;
  static void Reflect(auto& t) { t.field("Android", &GameIds::Android).field("IOS", &GameIds::IOS); }
};

struct BanerSetings {
  bool AutoLoadBannerAds = true;
  bool DontHideBannerOnLoadScene = false;
  SceneList SceneShowBanner;  // scenes that show the banner
  static void Reflect(auto& t) {
    t.field("AutoLoadBannerAds", &BanerSetings::AutoLoadBannerAds)
        .field("DontHideBannerOnLoadScene", &BanerSetings::DontHideBannerOnLoadScene)
        .field("SceneShowBanner", &BanerSetings::SceneShowBanner);
  }
};

struct InterSetings {
  bool interstitialPriority = true;  // true: an interstitial before a video; false: the reverse
  bool AutoLoadInterstalAds = true;
  SceneList SceneInterstalAds;  // scenes that show an interstitial when they are loaded
  static void Reflect(auto& t) {
    t.field("interstitialPriority", &InterSetings::interstitialPriority)
        .field("AutoLoadInterstalAds", &InterSetings::AutoLoadInterstalAds)
        .field("SceneInterstalAds", &InterSetings::SceneInterstalAds);
  }
};

struct VideoInTimeSetings {
  bool AutoLoadVideoAdsInTimel = true;
  float DelayTimeForShowWideo = 180;  // s of game time between timed ads
  SceneList DontShowSceneVideoInTimeAds;  // scenes without timed ads; empty: no scene has them
  static void Reflect(auto& t) {
    t.field("AutoLoadVideoAdsInTimel", &VideoInTimeSetings::AutoLoadVideoAdsInTimel)
        .field("DelayTimeForShowWideo", &VideoInTimeSetings::DelayTimeForShowWideo)
        .field("DontShowSceneVideoInTimeAds", &VideoInTimeSetings::DontShowSceneVideoInTimeAds);
  }
};

struct AdsSettings {
  bool showAds = true;  // "enabled"; false: the service is never started, so no ad of any kind shows
  GameIds gameId;
  BannerPosition bannerPosition = BannerPosition::Bottom;
  SizeBunnerEnam SizeBunner = SizeBunnerEnam::Banner;
  BanerSetings SettingsBaner;
  InterSetings SettingsInterstal;
  VideoInTimeSetings SettingsVideoInTime;
  AdsConfig house;  // the house ads: load delay, close button, video length, art

  static void Reflect(auto& t) {
    t.field("enabled", &AdsSettings::showAds)
        .field("gameId", &AdsSettings::gameId)
        .field("bannerPosition", &AdsSettings::bannerPosition)
        .field("SizeBunner", &AdsSettings::SizeBunner)
        .field("SettingsBaner", &AdsSettings::SettingsBaner)
        .field("SettingsInterstal", &AdsSettings::SettingsInterstal)
        .field("SettingsVideoInTime", &AdsSettings::SettingsVideoInTime)
        .field("house", &AdsSettings::house);
  }
};

}  // namespace dw

namespace dw {

class World;

// The "ads" section of the world's settings (or the AdsSettings service a test or demo put in
// the world). A bad field has been logged and keeps its default.
AdsSettings LoadAdsSettings(World& world);

}  // namespace dw
