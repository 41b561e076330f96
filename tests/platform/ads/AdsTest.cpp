/*
 * Drives the ad service through a small world with shortened waits: one second to load, two until
 * an interstitial's close button, five for a video. Tests ask for an ad, advance real time frame
 * by frame, feed touches in screen pixels and read the service's state back. The cases cover
 * loading, closing, rewards, deferral to the next scene and banner layout, and one checks that the
 * game's clock, sound and input come back after a full-screen ad. Ad timing has to follow unscaled
 * time, because game time stands still under such an ad.
 */
#include "platform/ads/Ads.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "TestWorld.h"
#include "platform/audio/Audio.h"
#include "platform/core/Application.h"
#include "platform/input/Input.h"

namespace dw {
namespace {

using Kind = Ads::Kind;

struct House : test::TestWorld {
  // These references are bound before the constructor body runs, so the body can already use ads;
  // world comes from the base class and outlives them.
  Ads& ads = world.service<Ads>();
  Input& input = world.service<Input>();
  Audio& audio = world.service<Audio>();
  Application& app = world.service<Application>();

  explicit House(AdsConfig c = Config()) {
    scenes.LoadSceneFromString(R"({"objects": []})", "splash");
    ads.Initialize(c, {});
  }
  static AdsConfig Config() {
    AdsConfig c;
    c.loadDelay = 1;
    c.closeAfter = 2;
    c.videoSeconds = 5;
    return c;
  }
  // Frames of 0.02 s of real time.
  void Run(double seconds) {
    // Measured in unscaled time, since scaled time would never reach the end while an ad holds the
    // clock. The microsecond taken off keeps rounding in the summed frame times from adding a
    // frame: Run(0.2) is ten frames, not eleven.
    const double end = world.time().unscaledTime + seconds - 1e-6;
    while (world.time().unscaledTime < end) Frame();
  }
  // A touch that begins at a point given in pixels from the top-left (as the ads lay out).
  void TouchDown(int finger, Vec2 yDown) { input.FeedTouchBegin(finger, {yDown.x, app.screenHeight - yDown.y}); }
  // Input counts y from the bottom, so it is flipped as in TouchDown: on a screen 800 high, y 100
  // from the top is fed as 700. Until this is called the finger stays down across frames.
  void TouchUp(int finger, Vec2 yDown) { input.FeedTouchEnd(finger, {yDown.x, app.screenHeight - yDown.y}); }
  Vec2 closeCentre() const { return ads.closeButtonRect().center(); }
};

TEST(Ads, NothingIsReadyUntilTheLoadDelayHasPassedAndAShowReloadsItsKind) {
  test::TestWorld bare;
  Ads& cold = bare.world.service<Ads>();
  cold.ShowInterstitial();
  cold.ShowBanner();
  EXPECT_EQ(cold.showing(), std::nullopt) << "no ad before the service is started";
  EXPECT_FALSE(cold.bannerVisible());
  // A request is counted even when no ad can come of it.
  EXPECT_EQ(cold.requested(Kind::Interstitial), 1);

  House h;
  h.Run(0.9);
  EXPECT_FALSE(h.ads.IsInterstitialReady());
  // 0.9 s is short of the one-second load, 1.1 s is past it.
  h.Run(0.2);
  EXPECT_TRUE(h.ads.IsInterstitialReady());
  EXPECT_TRUE(h.ads.IsVideoReady());
  h.ads.ShowVideo();
  EXPECT_FALSE(h.ads.IsInterstitialReady()) << "one ad at a time";
  // The reload counts from the video's end, not from its show: otherwise the 5.1 s would have
  // covered the one-second load and the video would be ready again below.
  h.Run(5.1);
  ASSERT_EQ(h.ads.showing(), std::nullopt);
  EXPECT_TRUE(h.ads.IsInterstitialReady());
  EXPECT_FALSE(h.ads.IsVideoReady()) << "the next video is loading";
  h.Run(1.1);
  EXPECT_TRUE(h.ads.IsVideoReady());
}

TEST(Ads, AnInterstitialClosesOnlyByItsButtonWhichComesAfterTwoSeconds) {
  House h;
  h.Run(1.1);
  h.ads.ShowInterstitial();
  ASSERT_EQ(h.ads.showing(), Kind::Interstitial);
  h.Run(1.9);
  EXPECT_FALSE(h.ads.closeButtonShown());
  // The button's rectangle can be read before the button is shown, which lets the test press the
  // exact spot too early.
  const Vec2 close = h.closeCentre();
  h.TouchDown(1, close);
  h.Frame();
  EXPECT_EQ(h.ads.showing(), Kind::Interstitial) << "no button yet: the touch does nothing";
  // Lifted before the button appears, so the close further down comes from a fresh touch.
  h.TouchUp(1, close);
  h.Run(0.2);
  EXPECT_TRUE(h.ads.closeButtonShown());
  h.Run(30);
  EXPECT_EQ(h.ads.showing(), Kind::Interstitial) << "an interstitial waits for its button";
  h.TouchDown(2, {10, 300});
  h.Frame();
  EXPECT_EQ(h.ads.showing(), Kind::Interstitial) << "a touch beside the button does nothing";
  h.TouchDown(3, close);
  h.Frame();
  EXPECT_EQ(h.ads.showing(), std::nullopt);
}

TEST(Ads, AVideoCountsItsSecondsDownAndEndsByItself) {
  House h;
  h.Run(1.1);
  h.ads.ShowVideo();
  std::vector<int> counted;
  const double shownAt = h.world.time().unscaledTime;
  // The ten-second bound makes a video that never ends fail the test instead of hanging it.
  while (h.ads.showing() && h.world.time().unscaledTime < shownAt + 10) {
    // Keeps a reading only when it changes. Part seconds round up: with 4.98 s left it reads 5,
    // and the last second reads 1, so 0 never shows during the video.
    if (counted.empty() || counted.back() != h.ads.videoSecondsLeft()) counted.push_back(h.ads.videoSecondsLeft());
    EXPECT_FALSE(h.ads.closeButtonShown()) << "a video has no close button";
    h.Frame();
  }
  EXPECT_EQ(h.ads.showing(), std::nullopt) << "over after its five seconds";
  EXPECT_EQ(counted, (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST(Ads, ARewardedVideoReportsWhetherItRanToTheEnd) {
  struct Row {
    const char* what;
    double closeAt;  // s after the start, or < 0: never pressed
    bool completed;
  } rows[] = {{"watched", -1, true}, {"closed early", 2.5, false}};
  for (const Row& r : rows) {
    House h;
    h.Run(1.1);
    std::vector<bool> calls;
    h.ads.ShowRewardedVideo([&](bool done) { calls.push_back(done); });
    if (r.closeAt >= 0) {
      // 2.5 s is past the two-second wait for the button and well before the end at 5 s. Unlike
      // the plain video, a rewarded one can be closed.
      h.Run(r.closeAt);
      h.TouchDown(1, h.closeCentre());
    }
    // Runs beyond the full length in both rows. Comparing the whole list then also proves a single
    // report: a video closed at 2.5 s must not report again when its five seconds would have been
    // up.
    h.Run(6);
    EXPECT_EQ(calls, std::vector<bool>{r.completed}) << r.what;
  }
}

TEST(Ads, AFullScreenAdHoldsTheClockTheSoundAndTheTouchesAndGivesThemBackAsTheyWere) {
  struct Row {
    const char* what;
    float gameScale;       // what the game left the time scale at
    bool windowUnfocused;  // the window's own hold on the sound
  } rows[] = {{"running", 1, false}, {"map open", 0, false}, {"orbit camera", 0.5f, false}, {"out of focus", 1, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    House h;
    h.Run(1.1);
    h.world.time().timeScale = r.gameScale;
    // Pauses are held separately by the window and the ad, so closing the ad must give back just
    // its own.
    if (r.windowUnfocused) h.audio.Pause();
    h.TouchDown(1, {100, 100});  // a finger already down when the ad comes up
    h.input.FeedKey("escape", true);
    // The frame lets the finger and the key register before the ad hides them.
    h.Frame();
    ASSERT_EQ(h.input.touchCount(), 1);
    h.ads.ShowInterstitial();
    EXPECT_EQ(h.input.touchCount(), 0) << "nothing under the ad is touched";
    EXPECT_FALSE(h.input.GetKey("escape"));
    const double frozen = h.world.time().time;
    h.Run(2.5);
    EXPECT_EQ(h.world.time().time, frozen);
    EXPECT_TRUE(h.audio.paused());
    h.world.time().timeScale = r.gameScale == 0 ? 1.0f : 0.0f;  // the game may write its scale meanwhile
    h.world.time().timeScale = r.gameScale;
    h.TouchDown(2, h.closeCentre());
    h.Frame();
    ASSERT_EQ(h.ads.showing(), std::nullopt);
    // Lifts the closing finger, so the touch count below speaks for finger 1 alone.
    h.TouchUp(2, h.closeCentre());
    h.Frame();
    EXPECT_EQ(h.world.time().timeScale, r.gameScale);
    EXPECT_EQ(h.world.time().pauseHolds, 0);
    EXPECT_EQ(h.audio.paused(), r.windowUnfocused) << "the window's hold outlives the ad's";
    EXPECT_EQ(h.input.touchCount(), 0) << "the finger from before the ad stays hidden until it lifts";
    // A key still held reads as held again at once, whereas the old finger needs a new touch.
    EXPECT_TRUE(h.input.GetKey("escape"));
    h.TouchUp(1, {100, 100});
    h.Frame();
    h.TouchDown(1, {100, 100});
    h.Frame();
    EXPECT_EQ(h.input.touchCount(), 1) << "its next touch is seen";
    // At scale 0 the game's clock stands still even without an ad, so there is nothing to compare.
    if (r.gameScale > 0) {
      const double t = h.world.time().time;
      h.Run(1);
      EXPECT_GT(h.world.time().time, t) << "the game runs again";
    }
    if (r.windowUnfocused) {
      h.audio.Resume();
      EXPECT_FALSE(h.audio.paused());
    }
  }
}

TEST(Ads, AnAdAskedForUnderAHeldControlWaitsForTheNextScene) {
  House h;
  h.Run(1.1);
  for (int i = 0; i < 3; ++i) {
    // A hold has to be renewed while the control is held, hence the call in each frame and once
    // more just before the request.
    h.ads.HoldOff();
    h.Frame();
  }
  h.ads.HoldOff();
  h.ads.ShowInterstitial();
  EXPECT_EQ(h.ads.showing(), std::nullopt);
  EXPECT_EQ(h.ads.waiting(), Kind::Interstitial);
  h.Run(1);  // the finger lifts, but the scene goes on
  EXPECT_EQ(h.ads.showing(), std::nullopt);
  h.scenes.LoadSceneFromString(R"({"objects": []})", "garage");
  h.Frame();
  EXPECT_EQ(h.ads.showing(), Kind::Interstitial);
  // The delayed show belongs to the original request, so it is not counted a second time.
  EXPECT_EQ(h.ads.requested(Kind::Interstitial), 1);
  EXPECT_EQ(h.ads.shown(Kind::Interstitial), 1);
}

TEST(Ads, BannerRectanglesForEverySizeAndPlace) {
  // 1280 × 800: the short side is 360 units of 2.22 px.
  const float d = 800.0f / 360.0f;
  struct Row {
    BannerSize size;
    BannerPosition at;
    // In pixels from the top-left. For the bottom banner d is 2.222, giving 711.1 by 111.1 at x
    // 284.4, y 688.9.
    Rect expected;
  } rows[] = {
      {BannerSize::Banner, BannerPosition::Bottom, {640 - 160 * d, 800 - 50 * d, 320 * d, 50 * d}},
      {BannerSize::Banner, BannerPosition::Top, {640 - 160 * d, 0, 320 * d, 50 * d}},
      {BannerSize::Banner, BannerPosition::TopLeft, {0, 0, 320 * d, 50 * d}},
      {BannerSize::Banner, BannerPosition::TopRight, {1280 - 320 * d, 0, 320 * d, 50 * d}},
      {BannerSize::Banner, BannerPosition::BottomLeft, {0, 800 - 50 * d, 320 * d, 50 * d}},
      {BannerSize::Banner, BannerPosition::BottomRight, {1280 - 320 * d, 800 - 50 * d, 320 * d, 50 * d}},
      {BannerSize::Banner, BannerPosition::Center, {640 - 160 * d, 400 - 25 * d, 320 * d, 50 * d}},
      {BannerSize::MediumRectangle, BannerPosition::Center, {640 - 150 * d, 400 - 125 * d, 300 * d, 250 * d}},
      {BannerSize::IABBanner, BannerPosition::Top, {640 - 234 * d, 0, 468 * d, 60 * d}},
      // 728 units are wider than the screen: the leaderboard shrinks to its width.
      {BannerSize::Leaderboard, BannerPosition::Top, {0, 0, 1280, 90 * d * 1280 / (728 * d)}},
      // 360 units high: the smart banner is the 32-unit strip across the whole width.
      {BannerSize::SmartBanner, BannerPosition::Bottom, {0, 800 - 32 * d, 1280, 32 * d}},
  };
  for (const Row& r : rows) {
    const Rect got = Ads::BannerRect(r.size, r.at, 1280, 800);
    SCOPED_TRACE(::testing::Message() << static_cast<int>(r.size) << "/" << static_cast<int>(r.at));
    EXPECT_NEAR(got.x, r.expected.x, 0.01);
    EXPECT_NEAR(got.y, r.expected.y, 0.01);
    EXPECT_NEAR(got.width, r.expected.width, 0.01);
    EXPECT_NEAR(got.height, r.expected.height, 0.01);
  }
  // The short side is still 800, so d holds for portrait as well, and 1280 / d gives the 576
  // units.
  EXPECT_NEAR(Ads::BannerRect(BannerSize::SmartBanner, BannerPosition::Top, 800, 1280).height, 50 * d, 0.01)
      << "a portrait screen 576 units high: 50";
}

TEST(Ads, TheServiceAsksForTheBannerOnceAndTheSceneBeforeEveryBanner) {
  test::TestWorld t;
  t.scenes.LoadSceneFromString(R"({"objects": []})", "garage");
  Ads& ads = t.world.service<Ads>();
  int sizeAsked = 0;
  std::vector<int> scenesAsked;
  bool allow = false;
  // The three hooks give the banner's size, its place and the scene's permission. They capture by
  // reference, so flipping allow later changes the next answer.
  ads.Initialize(AdsConfig{}, {[&] {
                                 ++sizeAsked;
                                 return BannerSize::MediumRectangle;
                               },
                               [] { return BannerPosition::TopLeft; },
                               [&](int level) {
                                 scenesAsked.push_back(level);
                                 return allow;
                               }});
  ads.ShowBanner();
  EXPECT_FALSE(ads.bannerVisible());
  allow = true;
  ads.ShowBanner();
  // No frame has run, so the banner appears within the call itself.
  EXPECT_TRUE(ads.bannerVisible());
  // A second start with empty hooks changes nothing: the size is not asked for again and the
  // banner keeps its top-left place.
  ads.Initialize(AdsConfig{}, {});
  EXPECT_EQ(sizeAsked, 1);
  // One entry per ShowBanner call, the refused one included, each with the level number of the
  // loaded scene.
  EXPECT_EQ(scenesAsked, (std::vector<int>{4, 4}));
  EXPECT_EQ(ads.bannerRect().x, 0);
  EXPECT_EQ(ads.bannerRect().y, 0);
}

}  // namespace
}  // namespace dw
