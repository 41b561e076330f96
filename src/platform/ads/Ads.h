#pragma once
// The advertising service: house ads, drawn by the engine itself from pictures under data/,
// behind the calls an ad network would answer. No network is linked into this build.
//
//   banner        a strip of one of the usual sizes at one of the usual places; it stays until
//                 hidden and never takes a touch (what lies under it stays pressable)
//   interstitial  the whole screen; a close button appears after `closeAfter` seconds
//   video         the whole screen for `videoSeconds`, counting its seconds down, then gone
//   rewarded      a video that can be closed early; its callback hears whether it ran to the end
//
// Nothing is ready, and no banner shows, until Initialize (a game that turns its ads off never
// calls it): each kind becomes ready `loadDelay` seconds of real time
// after it, and again that long after each of its shows ends (the next one "loads"). A
// full-screen ad covers the game: while it shows, the world holds a pause (Time::pauseHolds),
// the mix holds one (Audio::Pause) and the input is captured, so the time scale, the sound and
// the touches come back exactly as the game left them, also across a scene load.
//
// A full-screen ad asked for while the game reports a held driving control (HoldOff) is not
// shown over the player's finger: it waits until the next scene has loaded.
//
// The service asks the game two questions (the Hooks given to Initialize): the banner's size
// and place, once, at Initialize; and whether the loaded scene may show a banner, before every
// banner it is asked to show.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/WorldSystem.h"
#include "platform/data/Reflection.h"

namespace dw {

class Texture2D;
class World;

// The usual banner sizes in density-independent units: 320×50, 300×250, 468×60, 728×90, and
// the full screen width by 32, 50 or 90 as the screen's height allows.
enum class BannerSize { Banner, MediumRectangle, IABBanner, Leaderboard, SmartBanner };
enum class BannerPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// How the house ads look and when they are ready; the game fills it from its settings.
struct AdsConfig {
  float loadDelay = 3;        // s of real time until a kind is ready (after Initialize, after a show)
  float closeAfter = 2;       // s before an interstitial's (or a rewarded video's) close button
  float videoSeconds = 6;     // s a video runs
  // The kinds the house has at all; a kind it has not is never ready.
  bool interstitials = true, videos = true, rewardedVideos = true;
  std::string art = "ads";    // folder under data/ with banner_<size>.png, interstitial.png, video.png, video_car.png
  Color backdrop{0.07f, 0.08f, 0.11f, 1};  // fills what the pictures leave of their rectangle

  static void Reflect(auto& t) {
    t.field("loadDelay", &AdsConfig::loadDelay)
        .field("closeAfter", &AdsConfig::closeAfter)
        .field("videoSeconds", &AdsConfig::videoSeconds)
        .field("interstitials", &AdsConfig::interstitials)
        .field("videos", &AdsConfig::videos)
        .field("rewardedVideos", &AdsConfig::rewardedVideos)
        .field("art", &AdsConfig::art)
        .field("backdrop", &AdsConfig::backdrop);
  }
};

class Ads : public WorldSystem {
 public:
  explicit Ads(World& world);
  ~Ads() override;
  // Before the GUI (100) closes its frame: the ads draw over every OnGUI.
  int order() const override { return 90; }

  struct Hooks {
    std::function<BannerSize()> bannerSize;
    std::function<BannerPosition()> bannerPosition;
    std::function<bool(int sceneIndex)> mayShowBanner;
  };
  // Starts loading. A second call changes nothing (the network is initialised once per run).
  void Initialize(AdsConfig config, Hooks hooks);
  bool initialized() const { return initialized_; }
  const AdsConfig& config() const { return config_; }

  bool IsInterstitialReady() const { return Ready(Kind::Interstitial); }
  bool IsVideoReady() const { return Ready(Kind::Video); }
  bool IsRewardedVideoReady() const { return Ready(Kind::RewardedVideo); }
  // Each does nothing unless its kind is ready.
  void ShowInterstitial();
  void ShowVideo();
  void ShowRewardedVideo(std::function<void(bool completed)> done);
  void ShowBanner();
  void HideBanner() { bannerWanted_ = false; }
  bool bannerVisible() const { return bannerWanted_ && initialized_; }

  enum class Kind { Interstitial, Video, RewardedVideo };
  // The full-screen ad on screen now, if any.
  std::optional<Kind> showing() const { return showing_; }
  // One waiting for the next scene because a control was held when it was asked for.
  std::optional<Kind> waiting() const { return waiting_; }
  // The game calls this every frame a finger holds a driving control.
  void HoldOff();
  bool heldOff() const;

  // Asked for and shown so far, by kind (the house service's own bookkeeping; tests read them).
  int requested(Kind k) const { return requested_[static_cast<int>(k)]; }
  int shown(Kind k) const { return shown_[static_cast<int>(k)]; }

  // ---- where things are, in screen pixels (y down) ----------------------------------------------
  // Pixels per density-independent unit: the short side of the screen taken as 360 units.
  static float Density(int screenWidth, int screenHeight);
  static Rect BannerRect(BannerSize size, BannerPosition position, int screenWidth, int screenHeight);
  Rect bannerRect() const;
  Rect closeButtonRect() const;
  bool closeButtonShown() const;
  // Whole seconds a video has left, rounded up (the number on its countdown).
  int videoSecondsLeft() const;

  // ---- the frame ---------------------------------------------------------------------------------
  void PollInput() override;  // presses on the close button, the end of a video, waiting ads
  void EndGUI() override;     // draws the banner and the full-screen ad

 private:
  bool Ready(Kind k) const;
  void Show(Kind k);
  void Close(bool completed);
  std::shared_ptr<Texture2D> Art(const std::string& name);

  World& world_;
  AdsConfig config_;
  Hooks hooks_;
  bool initialized_ = false;
  BannerSize bannerSize_ = BannerSize::Banner;
  BannerPosition bannerPosition_ = BannerPosition::Bottom;
  bool bannerWanted_ = false;
  double readyAt_[3] = {0, 0, 0};  // unscaled s
  int requested_[3] = {0, 0, 0};
  int shown_[3] = {0, 0, 0};
  std::optional<Kind> showing_;
  double shownAt_ = 0;  // unscaled s
  std::function<void(bool)> rewardDone_;
  std::optional<Kind> waiting_;
  std::function<void(bool)> waitingRewardDone_;
  int waitingSinceLoad_ = 0;
  long heldFrame_ = -10;
  std::set<std::string> missingArt_;  // logged once each
};

template <>
struct FieldCodec<BannerSize> {
  // A name ("MediumRectangle") or its index.
  static void Read(const Json& j, BannerSize& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<BannerPosition> {
  static void Read(const Json& j, BannerPosition& v, LoadContext& ctx, const std::string& p);
};

}  // namespace dw
