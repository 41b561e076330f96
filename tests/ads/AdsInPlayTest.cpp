// Ads over a real play scene: the pause menu's interstitial over a Restart and a return to the
// garage, and a timed ad that comes due under the player's finger on the throttle.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestWorld.h"
#include "ads/ShowAddVelaAds.h"
#include "ads/velaAds.h"
#include "platform/ads/Ads.h"
#include "platform/audio/Audio.h"
#include "platform/core/Application.h"
#include "platform/input/Input.h"
#include "platform/ui/ScreenElements.h"
#include "play/GetMobileInput.h"
#include "play/mainSceneScript.h"

namespace dw {
namespace {

using Kind = Ads::Kind;

struct Arena : test::TestWorld {
  Ads& ads = world.service<Ads>();
  Audio& audio = world.service<Audio>();
  Input& input = world.service<Input>();
  Application& app = world.service<Application>();
  ShowAddVelaAds* countdown = nullptr;

  // The scheduler from the first scene, then the arena; every kind of ad ready at once, and
  // no timed ads until a test starts the countdown.
  Arena() {
    AdsSettings s;
    s.house.loadDelay = 0;
    world.emplaceService<AdsSettings>(s);
    scenes.LoadSceneFromString(R"({"objects": [{"name": "velaAds", "components": [{"type": "velaAds"},
                                   {"type": "ShowAddVelaAds", "textGo": "adsWarningText"}]}]})",
                               "splash");
    Frame();
    countdown = Find("velaAds").GetComponent<ShowAddVelaAds>();
    world.random().Seed(7);
    scenes.LoadSceneNow("derbytrack1");
    Frame();
  }
  mainSceneScript& script() { return *Find("mainSceneObject").GetComponent<mainSceneScript>(); }
  // A press on a GUI rectangle of the 480 × 320 space.
  void TapGui(Rect r) {
    const float sx = app.screenWidth / 480.0f, sy = app.screenHeight / 320.0f;
    const Vec2 p{(r.x + r.width / 2) * sx, app.screenHeight - (r.y + r.height / 2) * sy};
    input.FeedTouchBegin(7, p);
    Frame();
    input.FeedTouchEnd(7, p);
    Frame();
  }
  void CloseTheAd() {
    for (int i = 0; i < 110; ++i) Frame();  // past the close button's two seconds
    const Vec2 c = ads.closeButtonRect().center();
    const Vec2 p{c.x, app.screenHeight - c.y};
    input.FeedTouchBegin(8, p);
    Frame();
    input.FeedTouchEnd(8, p);
    Frame();
  }
};

TEST(AdsInPlay, ThePauseMenusInterstitialGivesTheClockAndTheSoundBackAfterTheSceneLoadThatFollows) {
  struct Row {
    const char* button;
    Rect at;
    const char* sceneAfter;
  } rows[] = {{"restart", {140, 180, 80, 30}, "derbytrack1"}, {"garage", {260, 180, 80, 30}, "garage"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.button);
    Arena a;
    const int loadsBefore = a.scenes.loadCount();
    a.script().ButtonPauseClick();
    a.Frame();
    ASSERT_EQ(a.world.time().timeScale, 0) << "paused";
    a.TapGui(r.at);
    EXPECT_EQ(a.ads.showing(), Kind::Interstitial);
    EXPECT_EQ(a.scenes.loadCount(), loadsBefore + 1);
    EXPECT_EQ(a.scenes.activeSceneName(), r.sceneAfter);
    EXPECT_EQ(a.world.time().timeScale, 1) << "the menu's own write stands";
    const double frozen = a.world.time().time;
    for (int i = 0; i < 20; ++i) a.Frame();
    EXPECT_EQ(a.world.time().time, frozen) << "the new scene waits under the ad";
    EXPECT_TRUE(a.audio.paused());
    a.CloseTheAd();
    ASSERT_EQ(a.ads.showing(), std::nullopt);
    EXPECT_FALSE(a.audio.paused());
    EXPECT_EQ(a.world.time().timeScale, 1);
    a.Simulate(0.5f);
    EXPECT_GT(a.world.time().time, frozen + 0.4) << "and then runs";
  }
}

TEST(AdsInPlay, ATimedAdDueUnderAFingerOnTheThrottleWaitsForTheNextScene) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "no finger");
    Arena a;
    GetMobileInput* drive = a.script().run().playerCar->GetComponent<GetMobileInput>();
    ASSERT_TRUE(drive && drive->throttleButton);
    const Rect b = drive->throttleButton->screenRect();
    if (held) a.input.FeedTouchBegin(3, b.center());
    a.Frame();
    a.countdown->timeDelay = 1;
    a.countdown->SetStartDelayShow(true);
    a.Simulate(1.2f);
    if (!held) {
      EXPECT_EQ(a.ads.showing(), Kind::Interstitial);
      continue;
    }
    EXPECT_EQ(a.ads.showing(), std::nullopt);
    EXPECT_EQ(a.ads.waiting(), Kind::Interstitial);
    a.countdown->SetStartDelayShow(false);
    a.input.FeedTouchEnd(3, b.center());
    a.Simulate(1);
    EXPECT_EQ(a.ads.showing(), std::nullopt) << "lifting the finger is not a transition";
    a.script().ButtonPauseClick();
    a.Frame();
    a.TapGui({260, 180, 80, 30});  // back to the garage, with the menu's own interstitial
    EXPECT_EQ(a.ads.showing(), Kind::Interstitial);
    EXPECT_EQ(a.ads.shown(Kind::Interstitial), 1) << "one interstitial: the menu's request and the waiting one are shown once";
  }
}

}  // namespace
}  // namespace dw
