#pragma once
// The advertising service the game asks for banners, interstitials and videos. No ad network
// is linked into this build: the service answers readiness from its settings, counts what was
// asked for (the scheduler's tests read the counts) and shows nothing, so play never waits on
// an ad.
#include <string>

namespace dw {

class Ads {
 public:
  bool interstitialReady = true;
  bool videoReady = true;
  bool rewardedVideoReady = true;

  bool IsInterstitialReady() const { return interstitialReady; }
  bool IsVideoReady() const { return videoReady; }
  bool IsRewardedVideoReady() const { return rewardedVideoReady; }
  void ShowInterstitial() { ++interstitialsShown; }
  void ShowVideo() { ++videosShown; }
  void ShowRewardedVideo() { ++rewardedVideosShown; }
  void ShowBanner() { bannerVisible = true; }
  void HideBanner() { bannerVisible = false; }

  int interstitialsShown = 0;
  int videosShown = 0;
  int rewardedVideosShown = 0;
  bool bannerVisible = false;
};

}  // namespace dw
