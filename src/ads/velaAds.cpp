#include "ads/velaAds.h"

#include "ads/ShowAddVelaAds.h"
#include "platform/core/World.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

DW_COMPONENT(velaAds)

namespace {
// The scheduler a world runs: one per world, so that a game and its tests, or two worlds in one
// process, never share one.
struct RunningScheduler {
  Ref<velaAds> ua;
};
}  // namespace

velaAds* velaAds::ua(World& world) { return world.service<RunningScheduler>().ua.get(); }

ShowAddVelaAds* velaAds::Minut3Ads() const { return GetComponent<ShowAddVelaAds>(); }

void velaAds::Awake() {
  // Loading the first scene again makes a second scheduler: the running one stays in charge.
  if (velaAds* running = ua(world()); running && running != this) {
    world().Destroy(gameObject());
    return;
  }
  static_cast<AdsSettings&>(*this) = LoadAdsSettings(world());
}

void velaAds::Start() {
  if (destroying()) return;
  minut3Ads = Minut3Ads();
  world().DontDestroyOnLoad(gameObject());
  world().service<RunningScheduler>().ua = this;
  if (showAds) {
    Ref<velaAds> self = this;
    world().service<Ads>().Initialize(house, {[self] { return self ? self->GetSizeThis() : BannerSize::Banner; },
                                              [self] { return self ? self->bannerPosition : BannerPosition::Bottom; },
                                              [self](int level) { return !self || self->CheckSceneForBanner(level, false); }});
  }
  StartCoroutine(Init());
}

void velaAds::OnDestroy() {
  RunningScheduler& r = world().service<RunningScheduler>();
  if (r.ua.get() == this) r.ua = nullptr;
}

bool velaAds::CheckSceneForBanner(int level, bool b) {
  if (level == 0 && !SettingsBaner.DontHideBannerOnLoadScene) return false;
  if (SettingsBaner.SceneShowBanner.Contains(level)) {
    if (b) showbanner();
    return true;
  }
  DestroyBanner();
  return false;
}

// An empty list means no scene has timed ads. Otherwise the list names the scenes without them,
// as its name says: a rule of "some entry differs from the scene" would run the countdown in
// every listed scene as soon as the list holds two.
bool velaAds::CheckSceneForVideoInTime(int level) const {
  const SceneList& none = SettingsVideoInTime.DontShowSceneVideoInTimeAds;
  return !none.empty() && !none.Contains(level);
}

void velaAds::showbanner() { world().service<Ads>().ShowBanner(); }
void velaAds::DestroyBanner() { world().service<Ads>().HideBanner(); }

void velaAds::showVideo() {
  Ads& ads = world().service<Ads>();
  if (ads.IsVideoReady()) ads.ShowVideo();
}

void velaAds::rewarded_Video_AddTam() {
  Ads& ads = world().service<Ads>();
  if (ads.IsRewardedVideoReady()) ads.ShowRewardedVideo(&velaAds::Method);
}

void velaAds::ShowPreferred(Ads& ads, bool interstitialFirst) {
  if (interstitialFirst) {
    if (ads.IsInterstitialReady())
      ads.ShowInterstitial();
    else if (ads.IsVideoReady())
      ads.ShowVideo();
  } else if (ads.IsVideoReady()) {
    ads.ShowVideo();
  } else if (ads.IsInterstitialReady()) {
    ads.ShowInterstitial();
  }
}

void velaAds::ShowInterstitialWideo_AdsTam() { ShowPreferred(world().service<Ads>(), SettingsInterstal.interstitialPriority); }

Coroutine velaAds::Init() {
  SceneManager& scenes = world().service<SceneManager>();
  for (;;) {
    Ref<ShowAddVelaAds> g = minut3Ads ? minut3Ads.get() : Minut3Ads();
    if (g) g->IntertitialInTime = SettingsInterstal.interstitialPriority;
    if (scenes.activeSceneIndex() != LoadScen) {
      co_await WaitForSeconds(1.0f);
      LoadScen = scenes.activeSceneIndex();
      if (SettingsBaner.AutoLoadBannerAds) CheckSceneForBanner(LoadScen, true);
      co_await WaitForSeconds(0.1f);
      if (SettingsInterstal.AutoLoadInterstalAds && CheckSceneForInter(LoadScen)) ShowInterstitialWideo_AdsTam();
      if (SettingsVideoInTime.AutoLoadVideoAdsInTimel && g) {
        g->timeDelay = SettingsVideoInTime.DelayTimeForShowWideo;
        g->SetStartDelayShow(CheckSceneForVideoInTime(LoadScen));
      }
    } else if (SettingsBaner.DontHideBannerOnLoadScene && LoadScen == 0) {
      CheckSceneForBanner(0, true);
      SettingsBaner.DontHideBannerOnLoadScene = false;
    }
    co_await WaitForSeconds(0.5f);
    if (!SettingsInterstal.AutoLoadInterstalAds && !SettingsBaner.AutoLoadBannerAds) co_return;
  }
}

}  // namespace dw
