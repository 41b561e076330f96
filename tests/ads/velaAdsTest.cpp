/*
 * Runs the ad scheduler and its countdown in a simulated world and checks which ads appear, when,
 * and in which scenes. Most tests change the settings in the Scheduler fixture first, then call
 * Start to create the scheduler object, and after that load further scenes with Visit or move
 * unscaled time on with RunTo. Results are read from the Ads service and from the countdown. Two
 * further tests need no scheduler: they check how scene lists are read and that the shipped
 * settings load without problems.
 */
#include "ads/velaAds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "ads/ShowAddVelaAds.h"
#include "platform/ads/Ads.h"
#include "frontend/LinkSettings.h"
#include "platform/data/FieldCodecs.h"
#include "platform/data/Settings.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/UIPanel.h"

namespace dw {
namespace {

// Build indices of data/build.json.
constexpr int kSplash = 0, kSandbox = 2, kMainMenu = 3, kGarage = 4;

using Kind = Ads::Kind;

// A world whose first scene carries the scheduler, with settings that show nothing until a
// test asks for it and ads that are ready at once.
struct Scheduler : test::TestWorld {
  Ads& ads = world.service<Ads>();
  // A reference to the world's own settings object, so what a test changes here before Start is
  // what the scheduler works from.
  AdsSettings& settings = world.emplaceService<AdsSettings>(Quiet());
  velaAds* va = nullptr;
  ShowAddVelaAds* countdown = nullptr;
  double t0 = 0;  // unscaled s at the scheduler's start

  static AdsSettings Quiet() {
    AdsSettings s;
    s.house.loadDelay = 0;
    return s;
  }
  void Enter(const std::string& scene, const std::string& objects = "") {
    scenes.LoadSceneFromString("{\"objects\": [" + objects + "]}", scene);
  }
  // The scheduler and the countdown sit on one object. t0 is taken after the first frame, so the
  // times given to RunTo count from the end of that frame.
  void Start(const std::string& firstScene = "splash") {
    Enter(firstScene, R"({"name": "velaAds", "components": [{"type": "velaAds"},
                          {"type": "ShowAddVelaAds", "textGo": "adsWarningText"}]})");
    va = Find("velaAds").GetComponent<velaAds>();
    countdown = Find("velaAds").GetComponent<ShowAddVelaAds>();
    Frame();
    t0 = world.time().unscaledTime;
  }
  // Real time, so that it also runs on while an ad holds the game still.
  void RunTo(double sinceStart) {
    while (world.time().unscaledTime < t0 + sinceStart - 1e-6) Frame();
  }
  // A later scene, loaded and given longer than the scheduler takes to notice and decide on it.
  void Visit(const std::string& scene) {
    Enter(scene);
    // 100 frames of 0.02 s make 2 s, which is past the banner decision at 1 s and the other ads
    // 0.1 s after it.
    for (int i = 0; i < 100; ++i) Frame();
  }
  // The warning on screen now, or "".
  std::string Warning() const {
    // A text that exists but sits on an inactive object counts as no warning, just like a missing
    // one.
    const UIText* t = countdown->text.get();
    return t && t->gameObject().activeInHierarchy() ? t->text : "";
  }
  // Banners and rewarded videos are left out. Loops that wait for a timed ad watch this sum, so
  // they end whether an interstitial or a video comes.
  int fullScreenShown() const { return ads.shown(Kind::Interstitial) + ads.shown(Kind::Video); }
};

SceneList Scenes(std::vector<int> v) { return SceneList{std::move(v)}; }

TEST(velaAds, TheFirstNewSceneGetsItsBannerAfterASecondAndItsOtherAdsAfterOnePointOne) {
  Scheduler s;
  s.settings.SettingsBaner.SceneShowBanner = Scenes({kGarage});
  s.settings.SettingsInterstal.SceneInterstalAds = Scenes({kGarage});
  // This list names the scenes without timed ads, and an empty one turns them off everywhere.
  // Naming the splash scene is therefore what lets the garage start its countdown.
  s.settings.SettingsVideoInTime.DontShowSceneVideoInTimeAds = Scenes({kSplash});
  s.settings.SettingsVideoInTime.DelayTimeForShowWideo = 30;
  s.Start("garage");  // LoadScen starts at 0, so the first scene it sees is new
  struct Row {
    double at;  // s after the start
    bool banner;
    int interstitials;
    bool countdown;
  } rows[] = {
      {0.96, false, 0, false},
      {1.04, true, 0, false},   // the banner decision after 1 s
      {1.08, true, 0, false},
      {1.16, true, 1, true},    // interstitial and countdown 0.1 s later
  };
  // The rows share one world and RunTo can only move forward, so their times must ascend.
  for (const Row& r : rows) {
    s.RunTo(r.at);
    SCOPED_TRACE(r.at);
    EXPECT_EQ(s.ads.bannerVisible(), r.banner);
    EXPECT_EQ(s.ads.shown(Kind::Interstitial), r.interstitials);
    EXPECT_EQ(s.countdown->sDShow, r.countdown);
  }
  EXPECT_EQ(s.countdown->timeDelay, 30) << "the settings' delay replaces the default";
  EXPECT_EQ(s.va->LoadScen, kGarage);
}

TEST(velaAds, BannerFollowsTheScenesTheSettingsList) {
  Scheduler s;
  s.settings.SettingsBaner.SceneShowBanner = Scenes({1, kGarage});
  s.Start();
  struct Row {
    const char* scene;
    bool visible;
  } rows[] = {
      {"garage", true},
      {"splash", true},    // scene 0 leaves the banner as it was...
      {"sandbox", false},
      {"splash", false},   // ...either way
      {"garage", true},
  };
  // One world goes through the rows in order, because a splash row proves its point by what the
  // row before it left: a visible banner after the garage, a hidden one after the sandbox.
  for (const Row& r : rows) {
    s.Visit(r.scene);
    EXPECT_EQ(s.ads.bannerVisible(), r.visible) << r.scene;
  }
  s.Visit("sandbox");
  // The sandbox has index 2 and the list holds 1 and 4, so even a request made straight to the
  // service has to be refused.
  s.ads.ShowBanner();
  EXPECT_FALSE(s.ads.bannerVisible()) << "the service asks the scheduler before every banner";
}

TEST(velaAds, KeepingTheBannerOnTheFirstSceneShowsItOnceOnTheFirstPass) {
  for (bool listed : {true, false}) {
    Scheduler s;
    s.settings.SettingsBaner.DontHideBannerOnLoadScene = true;
    if (listed) s.settings.SettingsBaner.SceneShowBanner = Scenes({kSplash});
    s.Start();
    // 0.1 s is well short of the banner decision at 1 s, so a banner visible by now can only come
    // from the one-shot step.
    s.RunTo(0.1);
    EXPECT_EQ(s.ads.bannerVisible(), listed);
    EXPECT_FALSE(s.va->SettingsBaner.DontHideBannerOnLoadScene) << "a one-shot step";
  }
}

TEST(velaAds, TimedAdsRunInEveryListedSceneButThoseTheListNames) {
  struct Row {
    std::vector<int> without;
    int scene;
    bool runs;
  } rows[] = {
      {{kSandbox}, kGarage, true},
      {{kSandbox}, kSandbox, false},
      {{kSandbox, kMainMenu}, kSandbox, false},  // two entries exclude both scenes
      {{kSandbox, kMainMenu}, kMainMenu, false},
      {{kSandbox, kMainMenu}, kGarage, true},
      {{}, kGarage, false},                      // an empty list: no scene has timed ads
  };
  // Looked up by build index, so the order must follow the scene list: names[4] is the garage, as
  // kGarage says.
  const char* names[] = {"splash", "boot", "sandbox", "mainMenu", "garage"};
  for (const Row& r : rows) {
    Scheduler s;
    s.settings.SettingsVideoInTime.DontShowSceneVideoInTimeAds = Scenes(r.without);
    s.Start();
    s.Visit(names[r.scene]);
    EXPECT_EQ(s.countdown->sDShow, r.runs) << names[r.scene] << " with " << r.without.size() << " listed";
  }
}

TEST(velaAds, WithNeitherBannersNorInterstitialsLoadingItselfTheScheduleStopsAfterOnePass) {
  struct Row {
    bool interstitials, banners;
    bool countdownInTheNextScene;
  } rows[] = {{false, false, false}, {true, false, true}, {false, true, true}};
  for (const Row& r : rows) {
    Scheduler s;
    s.settings.SettingsInterstal.AutoLoadInterstalAds = r.interstitials;
    s.settings.SettingsBaner.AutoLoadBannerAds = r.banners;
    // With the splash scene excluded, the countdown can only be started by a pass that runs in the
    // garage. sDShow there thus tells whether the schedule was still alive after its first pass.
    s.settings.SettingsVideoInTime.DontShowSceneVideoInTimeAds = Scenes({kSplash});
    s.Start();
    s.RunTo(1.0);
    s.Visit("garage");
    EXPECT_EQ(s.countdown->sDShow, r.countdownInTheNextScene) << r.interstitials << r.banners;
  }
}

// The preferred kind is tried first and the other one fills in when it is not ready: with
// interstitials first but switched off, {true, false, true} gives a video. The same table goes
// through both routes, a direct request and the countdown, which must agree.
TEST(velaAds, ThePriorityPicksTheFirstReadyKind) {
  struct Row {
    bool interstitialFirst, interstitials, videos;
    std::optional<Kind> shown;
  } rows[] = {
      {true, true, true, Kind::Interstitial},
      {true, false, true, Kind::Video},
      {false, true, true, Kind::Video},
      {false, true, false, Kind::Interstitial},
      {true, false, false, std::nullopt},
      {false, false, false, std::nullopt},
  };
  for (const Row& r : rows) {
    for (bool timed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << r.interstitialFirst << r.interstitials << r.videos << (timed ? " timed" : " at load"));
      Scheduler s;
      s.settings.SettingsInterstal.interstitialPriority = r.interstitialFirst;
      s.settings.house.interstitials = r.interstitials;
      s.settings.house.videos = r.videos;
      s.Start();
      // The pass that hands interstitialPriority to the countdown has to run first, or the timed
      // case would not be testing the row's priority.
      s.RunTo(0.6);
      EXPECT_EQ(s.countdown->IntertitialInTime, r.interstitialFirst) << "each pass hands the priority on";
      if (timed) {
        // Started at about 0.6 s with a delay of 1 s, the ad is due near 1.6 s; stopping at 1.7 s
        // leaves a few frames to spare.
        s.countdown->timeDelay = 1;
        s.countdown->SetStartDelayShow(true);
        s.RunTo(1.7);
      } else {
        s.va->ShowInterstitialWideo_AdsTam();
      }
      EXPECT_EQ(s.ads.showing(), r.shown);
    }
  }
}

// The frame length decides the first number. Quarter seconds are exact in binary, so four steps
// take 4 down to exactly 3 and the text starts at 3. Steps of 0.02 s from 180 miss 3, and the
// first value below it already reads 2.
TEST(ShowAddVelaAds, TheWarningCountsTheLastThreeSecondsAsTheFramesSeeThem) {
  struct Row {
    float delay, frame;
    std::vector<std::string> seconds;
  } rows[] = {
      {180, 0.02f, {"2", "1", "0"}},       // the timer passes 3 without landing on it
      {4, 0.25f, {"3", "2", "1", "0"}},    // here it lands on 3 exactly
  };
  for (const Row& r : rows) {
    Scheduler s;
    s.Start();
    s.countdown->timeDelay = r.delay;
    s.countdown->SetStartDelayShow(true);
    std::vector<std::string> seen;
    // The time limit ends the loop when no ad comes, so the test then fails on the count below
    // instead of hanging.
    while (s.fullScreenShown() == 0 && s.world.time().unscaledTime < r.delay + 1) {
      s.Frame(r.frame);
      const std::string w = s.Warning();
      const std::string prefix = "Advertising will start in... ", suffix = " sec";
      if (w.empty()) continue;
      const std::string n = w.substr(prefix.size(), w.size() - prefix.size() - suffix.size());
      // The same text stands for many frames, so a number is noted only when it differs from the
      // last one.
      if (seen.empty() || seen.back() != n) seen.push_back(n);
    }
    EXPECT_EQ(seen, r.seconds) << r.delay;
    EXPECT_EQ(s.ads.shown(Kind::Interstitial), 1) << "an interstitial when both are ready";
    EXPECT_EQ(s.Warning(), "") << "the warning goes with the ad";
    EXPECT_FLOAT_EQ(s.countdown->timer, r.delay) << "and the next wait is a whole delay";
  }
  // The fraction is cut off, not rounded, which is why a timer just under 3 reads 2.
  EXPECT_EQ(ShowAddVelaAds::WarningText(2.7f), "Advertising will start in... 2 sec");
}

TEST(ShowAddVelaAds, WithoutAReadyVideoThereIsNoWarningButTheInterstitialStillComes) {
  Scheduler s;
  s.settings.house.videos = false;
  s.Start();
  s.countdown->timeDelay = 4;
  s.countdown->SetStartDelayShow(true);
  bool warned = false;
  while (s.fullScreenShown() == 0 && s.world.time().unscaledTime < 5) {
    s.Frame();
    // Latched over all frames, since a warning seen in any one of them must fail the test even if
    // it is gone by the end.
    warned = warned || !s.Warning().empty();
  }
  EXPECT_FALSE(warned);
  EXPECT_EQ(s.ads.shown(Kind::Interstitial), 1);
}

TEST(ShowAddVelaAds, StartingARunningCountdownChangesNothingAndStoppingRestartsIt) {
  Scheduler s;
  s.Start();
  ShowAddVelaAds& c = *s.countdown;
  c.timeDelay = 50;
  c.SetStartDelayShow(true);
  s.Simulate(10);
  c.SetStartDelayShow(true);
  // Had the second call restarted the countdown, the timer would be back at 50; 40 shows the ten
  // seconds still count. The tolerance covers two frames of 0.02 s.
  EXPECT_NEAR(c.timer, 40, 0.05);
  c.SetStartDelayShow(false);
  EXPECT_EQ(c.timer, 50);
  s.Simulate(10);
  EXPECT_EQ(c.timer, 50) << "a stopped countdown stands at the full delay";
}

TEST(velaAds, RewardedVideoFromTheSchedulerPaysNothingEvenWhenItCompletes) {
  Scheduler s;
  s.Start();
  Prefs& prefs = s.world.service<Prefs>();
  prefs.SetInt("playerMoney", 40);
  s.va->rewarded_Video_AddTam();
  ASSERT_EQ(s.ads.showing(), Kind::RewardedVideo);
  // Runs past the video's full length, so the unchanged balance cannot be put down to a video that
  // was cut short.
  s.RunTo(s.settings.house.videoSeconds + 1);
  EXPECT_EQ(s.ads.showing(), std::nullopt);
  EXPECT_EQ(prefs.GetInt("playerMoney"), 40);
}

TEST(velaAds, ASecondSchedulerFromAReloadedFirstSceneRemovesItself) {
  Scheduler s;
  s.settings.SettingsBaner.SceneShowBanner = Scenes({kGarage});
  s.Start();
  velaAds* first = s.va;
  // Enter rather than Start, so that va and countdown still point at the first pair while the
  // second one is created.
  s.Enter("splash", R"({"name": "velaAds", "components": [{"type": "velaAds"},
                        {"type": "ShowAddVelaAds", "textGo": "adsWarningText"}]})");
  // The count of one is checked after a few frames, which give the second scheduler time to remove
  // itself.
  for (int i = 0; i < 5; ++i) s.Frame();
  EXPECT_EQ(s.world.FindObjectsOfType<velaAds>().size(), 1u);
  EXPECT_EQ(s.world.FindObjectsOfType<ShowAddVelaAds>().size(), 1u);
  int warnings = 0;
  for (GameObject* g : s.world.objects())
    if (g->name == "adsWarning") ++warnings;
  EXPECT_EQ(warnings, 1) << "the second countdown left no warning text behind";
  // One survivor is not enough: it must be the scheduler that was there first.
  EXPECT_EQ(velaAds::ua(s.world), first);
  s.Visit("garage");
  EXPECT_TRUE(s.ads.bannerVisible()) << "the first one still runs";
}

TEST(AdsSettings, SceneListsTakeNamesOrBuildIndicesAndNameTheBadEntry) {
  test::TestWorld t;
  struct Row {
    const char* json;
    std::vector<int> indices;
    const char* error;  // a part of the message, or null
  } rows[] = {
      {R"(["garage", 3, "splash"])", {kGarage, kMainMenu, kSplash}, nullptr},
      {R"([])", {}, nullptr},
      {R"(["garage", "nowhere"])", {}, "/ads/list/1: scene \"nowhere\" is not in data/build.json"},
      {R"([99])", {}, "/ads/list/0: build index 99 is outside data/build.json"},
      {R"("garage")", {}, "/ads/list: expected an array"},
  };
  for (const Row& r : rows) {
    // The path passed to Read is the start of the one in the message, and the entry's position is
    // added to it: "nowhere" is the second entry, hence /ads/list/1.
    LoadContext ctx{t.world, "data/settings.json", {}, {}, nullptr, {}};
    SceneList v;
    if (r.error) {
      try {
        FieldCodec<SceneList>::Read(Json::parse(r.json), v, ctx, "/ads/list");
        ADD_FAILURE() << r.json << " loaded";
      } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos) << e.what();
        // rfind with position 0 can match only at the very start, so the message must begin with
        // the file's name.
        EXPECT_EQ(std::string(e.what()).rfind("data/settings.json: ", 0), 0u) << e.what();
      }
    } else {
      FieldCodec<SceneList>::Read(Json::parse(r.json), v, ctx, "/ads/list");
      EXPECT_EQ(v.indices, r.indices) << r.json;
    }
  }
}

TEST(velaAds, AdsTurnedOffInTheSettingsShowNothingAnywhere) {
  Scheduler s;
  s.settings.showAds = false;
  s.settings.SettingsBaner.SceneShowBanner = Scenes({kGarage});
  s.settings.SettingsInterstal.SceneInterstalAds = Scenes({kGarage});
  s.Start();
  s.Visit("garage");
  // These two requests do not wait for a scheduler pass, so the switch has to hold for direct
  // requests as well.
  s.ads.ShowInterstitial();  // as the pause menu asks
  s.va->showVideo();
  EXPECT_FALSE(s.ads.bannerVisible());
  EXPECT_EQ(s.ads.showing(), std::nullopt);
  EXPECT_FALSE(s.ads.initialized());
}

TEST(AdsSettings, TheShippedSettingsLoad) {
  test::TestWorld t;
  const AdsSettings s = LoadAdsSettings(t.world);
  // Called just to have the links read too; the result is dropped, and the check that follows
  // expects no problem from either part.
  Links(t.world);
  EXPECT_EQ(t.world.service<Settings>().problems(), std::vector<std::string>{});
  EXPECT_TRUE(s.showAds);
  EXPECT_TRUE(s.SettingsBaner.SceneShowBanner.Contains(kMainMenu));
  EXPECT_FALSE(s.SettingsVideoInTime.DontShowSceneVideoInTimeAds.Contains(t.scenes.BuildIndexOf("derbytrack1")))
      << "the arenas have timed ads";
}

}  // namespace
}  // namespace dw
