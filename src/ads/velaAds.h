#pragma once
// The advertising scheduler: one instance for the whole run, made by the first scene and kept
// across scene loads. Whenever a new scene has loaded it decides, from the settings' scene
// lists, whether the banner shows, whether an interstitial shows at once, and whether the
// countdown of timed ads runs there (ShowAddVelaAds, on the same object). It also starts the
// advertising service and answers its two questions: the banner's size and place, and whether
// the loaded scene may show a banner.
//
// The scheduler's rules are the "ads" section of data/settings.json (AdsSettings); a scene
// that loads the first scene again makes a second scheduler, which removes itself at once.
#include "ads/AdsSettings.h"
#include "platform/ads/Ads.h"
#include "platform/core/Behaviour.h"

namespace dw {

class ShowAddVelaAds;

class velaAds : public Behaviour, public AdsSettings {
 public:
  int LoadScen = 0;  // the scene index last handled
  Ref<ShowAddVelaAds> minut3Ads;

  // The running scheduler of a world, if any.
  static velaAds* ua(World& world);

  ShowAddVelaAds* Minut3Ads() const;
  BannerSize GetSizeThis() const { return static_cast<BannerSize>(SizeBunner); }
  bool CheckSceneForBanner(int level, bool b);
  bool CheckSceneForInter(int level) const { return SettingsInterstal.SceneInterstalAds.Contains(level); }
  bool CheckSceneForVideoInTime(int level) const;
  void showbanner();
  void DestroyBanner();
  void showVideo();
  void rewarded_Video_AddTam();
  void ShowInterstitialWideo_AdsTam();
  Coroutine Init();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void Reflect(auto& t) {
    t.op("showbanner", &velaAds::showbanner)
        .op("DestroyBanner", &velaAds::DestroyBanner)
        .op("showVideo", &velaAds::showVideo)
        .op("rewarded_Video_AddTam", &velaAds::rewarded_Video_AddTam)
        .op("ShowInterstitialWideo_AdsTam", &velaAds::ShowInterstitialWideo_AdsTam);
  }

 private:
  // The rewarded video's completion: the scheduler pays nothing for it.
  static void Method(bool /*success*/) {}
  // One ad of the first ready kind: an interstitial then a video, or the other way round.
  static void ShowPreferred(Ads& ads, bool interstitialFirst);
  friend class ShowAddVelaAds;
};

}  // namespace dw
