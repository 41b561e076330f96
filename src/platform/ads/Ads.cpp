/*
 * Shows banners and full-screen ads from pictures in the configured art folder, with timers
 * deciding when an ad is ready. A request goes through Show, which starts it, drops it or parks
 * it; PollInput starts a parked ad and ends the running one through Close, and EndGUI paints the
 * current state. At most one full-screen ad is up, held in showing_, and Close must undo the
 * pause, audio and input changes that Show made. Timing uses unscaled time, so it runs on while
 * the game is paused.
 */
#include "platform/ads/Ads.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/FieldCodecs.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TextureAsset.h"
#include "platform/input/Input.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

namespace {

// The order must match BannerSize, because indexes are cast to the enum and back. The names also
// form the banner picture file names.
constexpr const char* kSizeNames[] = {"Banner", "MediumRectangle", "IABBanner", "Leaderboard", "SmartBanner"};
// The order must match BannerPosition for the same cast.
constexpr const char* kPositionNames[] = {"Top", "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center"};

// Reads an enum from its number or its exact, case-sensitive name. With five names, 0 to 4 are
// accepted and 5 is reported through ctx.Fail; a wrong name is reported with the list of accepted
// ones.
template <class E, size_t N>
void ReadNamed(const Json& j, E& v, const char* const (&names)[N], LoadContext& ctx, const std::string& p) {
  if (j.is_number_integer()) {
    const auto i = j.get<long long>();
    if (i < 0 || i >= static_cast<long long>(N)) ctx.Fail(p, "expected 0 to " + std::to_string(N - 1) + ", got " + DescribeJson(j));
    v = static_cast<E>(i);
    return;
  }
  std::string all;
  for (size_t i = 0; i < N; ++i) {
    if (j.is_string() && j.get<std::string>() == names[i]) {
      v = static_cast<E>(i);
      return;
    }
    all += (i ? ", \"" : "\"") + std::string(names[i]) + "\"";
  }
  ctx.Fail(p, "expected one of " + all + ", got " + DescribeJson(j));
}

// The largest rectangle of the picture's shape centred in r.
Rect Fit(Rect r, const Texture2D& t) {
  // A picture without a size has no shape to keep and would divide by zero below.
  if (t.width() <= 0 || t.height() <= 0) return r;
  // The smaller ratio lets both sides fit: a 200 by 100 picture in an 800 by 600 area gets min(4,
  // 6) = 4, so it becomes 800 by 400 with 100 free above and below.
  const float s = std::min(r.width / static_cast<float>(t.width()), r.height / static_cast<float>(t.height()));
  const float w = static_cast<float>(t.width()) * s, h = static_cast<float>(t.height()) * s;
  return {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
}

}  // namespace

void FieldCodec<BannerSize>::Read(const Json& j, BannerSize& v, LoadContext& ctx, const std::string& p) {
  ReadNamed(j, v, kSizeNames, ctx, p);
}
void FieldCodec<BannerPosition>::Read(const Json& j, BannerPosition& v, LoadContext& ctx, const std::string& p) {
  ReadNamed(j, v, kPositionNames, ctx, p);
}

Ads::Ads(World& world) : world_(world) {}

Ads::~Ads() = default;

void Ads::Initialize(AdsConfig config, Hooks hooks) {
  // Only the first call takes effect; later configurations and hooks are ignored.
  if (initialized_) return;
  initialized_ = true;
  config_ = std::move(config);
  hooks_ = std::move(hooks);
  if (hooks_.bannerSize) bannerSize_ = hooks_.bannerSize();
  if (hooks_.bannerPosition) bannerPosition_ = hooks_.bannerPosition();
  // Each kind counts as loading from now, so none is ready before loadDelay has passed.
  const double now = world_.time().unscaledTime;
  for (double& t : readyAt_) t = now + config_.loadDelay;
}

bool Ads::Ready(Kind k) const {
  const bool has = k == Kind::Interstitial ? config_.interstitials : k == Kind::Video ? config_.videos : config_.rewardedVideos;
  return has && initialized_ && !showing_ && world_.time().unscaledTime >= readyAt_[static_cast<int>(k)];
}

// A report in frame 100 holds ads off in frames 100 and 101 and lapses in 102, so it must be
// repeated for as long as the hold should last.
void Ads::HoldOff() { heldFrame_ = world_.time().frameCount; }

// This frame or the last: the reports come from components' updates, which may run before or
// after whoever asks in the same frame.
bool Ads::heldOff() const { return world_.time().frameCount - heldFrame_ <= 1; }

void Ads::ShowInterstitial() { Show(Kind::Interstitial); }
void Ads::ShowVideo() { Show(Kind::Video); }

void Ads::ShowRewardedVideo(std::function<void(bool)> done) {
  // The callback is stored before Show runs, in the slot that matches what Show will do: park the
  // request or start it. If the video is not ready, done is neither stored nor called.
  if (Ready(Kind::RewardedVideo) && heldOff())
    waitingRewardDone_ = std::move(done);
  else if (Ready(Kind::RewardedVideo))
    rewardDone_ = std::move(done);
  Show(Kind::RewardedVideo);
}

void Ads::Show(Kind k) {
  // Counts the request even when it is then dropped as not ready.
  ++requested_[static_cast<int>(k)];
  if (!Ready(k)) return;
  if (heldOff()) {
    waiting_ = k;
    const SceneManager* scenes = world_.findService<SceneManager>();
    // Remembering the load count lets PollInput tell when another scene has been loaded since.
    waitingSinceLoad_ = scenes ? scenes->loadCount() : 0;
    return;
  }
  // One that was waiting for this moment is served by this one.
  waiting_.reset();
  // False tells the parked requester that its video will not be played.
  if (auto wasWaiting = std::exchange(waitingRewardDone_, {})) wasWaiting(false);
  showing_ = k;
  shownAt_ = world_.time().unscaledTime;
  ++shown_[static_cast<int>(k)];
  // A counter rather than a flag, so closing the ad does not release a pause held by someone else.
  ++world_.time().pauseHolds;
  world_.service<Audio>().Pause();
  world_.service<Input>().SetCaptured(true);
}

// Requires a running ad, since showing_ is dereferenced unchecked; PollInput tests it first.
void Ads::Close(bool completed) {
  const Kind k = *showing_;
  showing_.reset();
  // The next ad of this kind starts loading at the close, not at the showing.
  readyAt_[static_cast<int>(k)] = world_.time().unscaledTime + config_.loadDelay;
  --world_.time().pauseHolds;
  world_.service<Audio>().Resume();
  world_.service<Input>().SetCaptured(false);
  // Comes last so that the callback finds the game resumed and no ad showing. The slot is emptied
  // before the call, so a callback that requests another video can store a new one.
  if (k == Kind::RewardedVideo && rewardDone_) std::exchange(rewardDone_, {})(completed);
}

void Ads::ShowBanner() {
  if (hooks_.mayShowBanner) {
    const SceneManager* scenes = world_.findService<SceneManager>();
    // A refusal returns early and leaves bannerWanted_ as it was.
    if (!hooks_.mayShowBanner(scenes ? scenes->activeSceneIndex() : 0)) return;
  }
  bannerWanted_ = true;
}

// Pixels per layout unit, counting the shorter screen side as 360 units: 1080 by 1920 gives 3, and
// smaller screens stay at 1.
float Ads::Density(int w, int h) { return std::max(1.0f, static_cast<float>(std::min(w, h)) / 360.0f); }

Rect Ads::BannerRect(BannerSize size, BannerPosition position, int W, int H) {
  const float d = Density(W, H);
  float w = 0, h = 0;
  switch (size) {
    case BannerSize::Banner: w = 320, h = 50; break;
    case BannerSize::MediumRectangle: w = 300, h = 250; break;
    case BannerSize::IABBanner: w = 468, h = 60; break;
    case BannerSize::Leaderboard: w = 728, h = 90; break;
    case BannerSize::SmartBanner: {
      const float units = H / d;  // the screen's height in units picks the strip's height
      w = W / d;
      // At 1080 by 1920 the density is 3 and the height 640 units, so the strip is 360 by 50
      // units, or 1080 by 150 pixels.
      h = units <= 400 ? 32.0f : units <= 720 ? 50.0f : 90.0f;
      break;
    }
  }
  w *= d, h *= d;
  // The height is scaled first because it needs the old width. A leaderboard at 1080 by 1920
  // starts as 2184 by 270 and ends as 1080 by about 133.5.
  if (w > W) h *= W / w, w = static_cast<float>(W);  // a leaderboard on a narrow screen shrinks to fit
  const float left = 0, centreX = (W - w) / 2, right = W - w;
  const float top = 0, centreY = (H - h) / 2, bottom = H - h;
  switch (position) {
    case BannerPosition::Top: return {centreX, top, w, h};
    case BannerPosition::Bottom: return {centreX, bottom, w, h};
    case BannerPosition::TopLeft: return {left, top, w, h};
    case BannerPosition::TopRight: return {right, top, w, h};
    case BannerPosition::BottomLeft: return {left, bottom, w, h};
    case BannerPosition::BottomRight: return {right, bottom, w, h};
    case BannerPosition::Center: return {centreX, centreY, w, h};
  }
  return {centreX, bottom, w, h};
}

Rect Ads::bannerRect() const {
  const Application& app = world_.service<Application>();
  return BannerRect(bannerSize_, bannerPosition_, app.screenWidth, app.screenHeight);
}

Rect Ads::closeButtonRect() const {
  const Application& app = world_.service<Application>();
  const float d = Density(app.screenWidth, app.screenHeight);
  const float side = 40 * d, margin = 10 * d;
  return {app.screenWidth - side - margin, margin, side, side};
}

bool Ads::closeButtonShown() const {
  // A plain video has no close button and ends only by its countdown.
  if (!showing_ || *showing_ == Kind::Video) return false;
  return world_.time().unscaledTime - shownAt_ >= config_.closeAfter;
}

int Ads::videoSecondsLeft() const {
  const double left = config_.videoSeconds - (world_.time().unscaledTime - shownAt_);
  // Rounds up, so the last second reads 1 until it is over. The tiny subtraction absorbs rounding
  // noise: 4.0000005 gives 4, not 5.
  return std::max(0, static_cast<int>(std::ceil(left - 1e-6)));
}

void Ads::PollInput() {
  if (waiting_ && !showing_ && !heldOff()) {
    const SceneManager* scenes = world_.findService<SceneManager>();
    // The hold ending is not enough; a parked ad also waits for another scene load.
    if (scenes && scenes->loadCount() != waitingSinceLoad_) {
      const Kind k = *std::exchange(waiting_, std::nullopt);
      // Moved before Show runs, which would otherwise answer false to a callback still in the
      // waiting slot.
      rewardDone_ = std::exchange(waitingRewardDone_, {});
      --requested_[static_cast<int>(k)];  // the same request, not a new one
      Show(k);
    }
  }
  if (!showing_) return;
  const Kind k = *showing_;
  // Tested before the touches, so a video that has run out counts as watched even if the close
  // button is pressed in the same frame.
  if (k != Kind::Interstitial && videoSecondsLeft() == 0) {
    Close(true);
    return;
  }
  if (!closeButtonShown()) return;
  const Application& app = world_.service<Application>();
  const Rect close = closeButtonRect();
  for (const Touch& t : world_.service<Input>().allTouches()) {
    // Touch positions count y from the bottom and the button's rectangle from the top, so at
    // height 1920 a touch at 1830 becomes 90.
    const Vec2 yDown{t.position.x, app.screenHeight - t.position.y};
    if (t.phase == TouchPhase::Began && close.Contains(yDown)) {
      Close(k == Kind::Interstitial);  // a rewarded video closed early has not been watched
      return;
    }
  }
}

std::shared_ptr<Texture2D> Ads::Art(const std::string& name) {
  std::string error;
  auto t = world_.service<TextureCache>().Load(config_.art + "/" + name, &error);
  // The insert succeeds only once per name, so a missing picture is logged once although loading
  // is tried on each call.
  if (!t && missingArt_.insert(name).second) Log::Warning("ads: " + error);
  return t;
}

void Ads::EndGUI() {
  Gui* gui = world_.findService<Gui>();
  if (!gui || !gui->backend().draws()) return;
  // Earlier drawing may have left a tint or a disabled state behind.
  gui->color = Color::White();
  gui->enabled = true;
  const float W = static_cast<float>(gui->screenWidth()), H = static_cast<float>(gui->screenHeight());
  const float d = Density(gui->screenWidth(), gui->screenHeight());
  // The picture fitted into r over the backdrop; where it landed.
  auto picture = [&](Rect r, const std::string& name) {
    gui->DrawScreenQuad(r, nullptr, config_.backdrop);
    auto t = Art(name);
    // Without a picture the backdrop fills the whole area, and that area serves as the frame.
    if (!t) return r;
    const Rect at = Fit(r, *t);
    gui->DrawScreenQuad(at, t.get(), Color::White());
    return at;
  };

  if (!showing_) {
    if (bannerVisible()) picture(bannerRect(), std::string("banner_") + kSizeNames[static_cast<int>(bannerSize_)] + ".png");
    return;
  }
  const Kind k = *showing_;
  const Rect screen{0, 0, W, H};
  if (k == Kind::Interstitial) {
    picture(screen, "interstitial.png");
  } else {
    const Rect frame = picture(screen, "video.png");
    // The "video": a car crossing the picture once in the ad's length, and a progress bar.
    const float t = static_cast<float>((world_.time().unscaledTime - shownAt_) / std::max(0.1f, config_.videoSeconds));
    if (auto car = Art("video_car.png")) {
      const float cw = frame.width * 0.3f, ch = cw * static_cast<float>(car->height()) / static_cast<float>(std::max(1, car->width()));
      // At t = 0 the car is just outside the left edge and at t = 1 just past the right one; its
      // lower edge sits at 78 percent of the frame's height.
      gui->DrawScreenQuad({frame.x - cw + (frame.width + cw) * t, frame.y + frame.height * 0.78f - ch, cw, ch}, car.get(),
                          Color::White());
    }
    const float barH = 6 * d;
    gui->DrawScreenQuad({0, H - barH, W, barH}, nullptr, {0, 0, 0, 0.6f});
    // Capped at 1 because a late frame can carry t past the end.
    gui->DrawScreenQuad({0, H - barH, W * std::min(1.0f, t), barH}, nullptr, {1, 0.75f, 0.1f, 1});
    // The countdown, top left, where it does not sit under the close button.
    const Rect count{10 * d, 10 * d, 44 * d, 44 * d};
    gui->DrawScreenQuad(count, nullptr, {0, 0, 0, 0.65f});
    gui->DrawScreenText(count, std::to_string(videoSecondsLeft()), 26 * d, Color::White(), TextAnchor::MiddleCenter, false);
  }
  if (closeButtonShown()) {
    const Rect close = closeButtonRect();
    gui->DrawScreenQuad(close, nullptr, {0, 0, 0, 0.7f});
    gui->DrawScreenText(close, "X", 24 * d, Color::White(), TextAnchor::MiddleCenter, false);
  }
}

}  // namespace dw
