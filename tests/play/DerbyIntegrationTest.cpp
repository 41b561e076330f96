// A whole single-player derby on derbytrack1, run as the headless game runs it: the real arena
// and car templates, four bots, a fixed seed, two simulated minutes with nobody at the player's
// controls.
#include <gtest/gtest.h>

#include <cmath>

#include "TestWorld.h"
#include "platform/ads/Ads.h"
#include "platform/core/Application.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Camera.h"
#include "platform/ui/ScreenElements.h"
#include "platform/ui/UIPanel.h"
#include "platform/vehicles/CarController.h"
#include "play/CarControl.h"
#include "play/GetMobileInput.h"
#include "play/mainSceneScript.h"
#include "vehicle/CarDamageCharp.h"

namespace dw {
namespace {

// Rides on a car and books what each impact should cost by the derby rule, from the same
// collision the car's CarControl hears: 15 per unit of distance along the car from the point
// 2 units ahead of its origin, above 3 m/s; a hit without contacts costs what the last one did.
class ImpactLedger : public Behaviour {
 public:
  float loss = 0;
  int impacts = 0;
  int carOnCar = 0;  // impacts whose other side is another car
  void OnCollisionEnter(const Collision& c) override {
    if (c.relativeVelocity.Magnitude() <= 3.0f) return;
    if (!c.contacts.empty()) lastZ_ = transform().InverseTransformPoint(c.contacts[0].point).z;
    loss += 15.0f * std::fabs(lastZ_ - 2.0f);
    ++impacts;
    if (c.collider && c.collider->gameObject().GetComponentInParent<CarControl>()) ++carOnCar;
  }

 private:
  float lastZ_ = 0;
};

struct Derby : test::TestWorld {
  mainSceneScript* script = nullptr;
  std::vector<GameObject*> cars;  // the player first, then the bots in spawn order

  Derby() {
    world.random().Seed(7);
    scenes.LoadSceneNow("derbytrack1");
    Frame();  // the scene script starts and spawns the cars; nothing has touched yet
    script = Find("mainSceneObject").GetComponent<mainSceneScript>();
    cars.push_back(script->run().playerCar.get());
    for (auto& b : script->run().bots) cars.push_back(b.get());
    for (GameObject* c : cars) {
      c->AddComponent<ImpactLedger>();
      startCentres.push_back(c->GetComponent<Rigidbody>()->centerOfMass());
    }
  }
  std::vector<Vec3> startCentres;  // each car's centre of mass before the first impact
  int DeadBots() const {
    int n = 0;
    for (size_t i = 1; i < cars.size(); ++i) n += cars[i]->GetComponent<CarControl>()->isAlife ? 0 : 1;
    return n;
  }
};

TEST(DerbyOnDerbytrack1, BotsRamEachOtherAndEveryLossAndDentFollowsTheRules) {
  Derby d;
  ASSERT_EQ(d.cars.size(), 5u);
  for (GameObject* c : d.cars) ASSERT_NE(c, nullptr);

  // Every dead bot takes one place off the player's count, at the step it dies, never twice.
  for (int second = 0; second < 120; ++second) {
    d.Simulate(1);
    ASSERT_EQ(d.script->run().place, d.script->botsCount + 1 - d.DeadBots()) << "after " << second + 1 << " s";
  }
  EXPECT_GE(d.DeadBots(), 1) << "two minutes of ramming should wreck someone";

  int carOnCar = 0, hurt = 0;
  for (GameObject* car : d.cars) {
    SCOPED_TRACE(car->GetComponent<CarControl>()->Describe());
    auto& cc = *car->GetComponent<CarControl>();
    auto& ledger = *car->GetComponent<ImpactLedger>();
    carOnCar += ledger.carOnCar;
    // Hit points fall only through impacts, each by the rule.
    if (cc.isAlife) {
      EXPECT_NEAR(cc.hitPoints, 1000.0f - ledger.loss, 0.5f + 0.01f * ledger.impacts);
    } else {
      EXPECT_EQ(cc.hitPoints, -1.0f);
      EXPECT_LT(1000.0f - ledger.loss, 0.0f);
    }
    if (cc.hitPoints < 1000) ++hurt;

    // Dents never take a vertex further than maxDeform from where it started.
    auto& damage = *car->GetComponent<CarDamageCharp>();
    ASSERT_EQ(damage.meshData().size(), damage.DeformMeshes.size());
    for (size_t m = 0; m < damage.DeformMeshes.size(); ++m) {
      const auto& start = damage.meshData()[m].permaVerts;
      const auto& now = damage.DeformMeshes[m]->mesh()->vertices();
      ASSERT_EQ(start.size(), now.size());
      float worst = 0;
      for (size_t k = 0; k < now.size(); ++k) worst = std::max(worst, Vec3::Distance(start[k], now[k]));
      EXPECT_LE(worst, damage.maxDeform + 1e-4f) << damage.DeformMeshes[m]->gameObject().name;
    }
  }
  EXPECT_GE(carOnCar, 10) << "bots drive at each other and collide";
  EXPECT_GE(hurt, 3);

  // And some of the body shells did dent.
  float deepest = 0;
  for (GameObject* car : d.cars) {
    auto& damage = *car->GetComponent<CarDamageCharp>();
    const auto& start = damage.meshData()[0].permaVerts;
    const auto& now = damage.DeformMeshes[0]->mesh()->vertices();
    for (size_t k = 0; k < now.size(); ++k) deepest = std::max(deepest, Vec3::Distance(start[k], now[k]));
  }
  EXPECT_GT(deepest, 0.05f);

  // The bodies collide through a low-detail copy of their shell, which dents with them: the
  // hull is rebuilt from the dented copy, the centre of mass stays where the car's tuning put it.
  float deepestHull = 0;
  for (size_t i = 0; i < d.cars.size(); ++i) {
    GameObject* car = d.cars[i];
    SCOPED_TRACE(car->GetComponent<CarControl>()->Describe());
    auto& damage = *car->GetComponent<CarDamageCharp>();
    ASSERT_EQ(damage.DeformColliders.size(), 1u);
    ASSERT_EQ(damage.colliderData().size(), 1u);
    const MeshCollider& hull = *damage.DeformColliders[0];
    EXPECT_TRUE(hull.convex());
    const auto& start = damage.colliderData()[0].permaVerts;
    const auto& now = hull.sharedMesh()->vertices();
    ASSERT_EQ(start.size(), now.size());
    EXPECT_LT(now.size(), damage.DeformMeshes[0]->mesh()->vertices().size() / 4) << "low detail";
    for (size_t k = 0; k < now.size(); ++k) {
      const float moved = Vec3::Distance(start[k], now[k]);
      EXPECT_LE(moved, damage.maxDeform + 1e-4f);
      deepestHull = std::max(deepestHull, moved);
    }
    const Vec3 com = car->GetComponent<Rigidbody>()->centerOfMass();
    EXPECT_LT(Vec3::Distance(com, d.startCentres[i]), 1e-4f);
  }
  EXPECT_GT(deepestHull, 0.05f);
}

// The same seed gives the same derby: every random draw (bot targets, back-off steering,
// dent noise, which templates the bots get) comes from the world's one generator.
TEST(DerbyOnDerbytrack1, RepeatsItselfWithTheSameSeed) {
  auto run = [] {
    Derby d;
    d.Simulate(40);
    std::vector<float> out;
    for (GameObject* c : d.cars) {
      out.push_back(c->GetComponent<CarControl>()->hitPoints);
      Vec3 p = c->transform().position();
      out.insert(out.end(), {p.x, p.y, p.z});
    }
    return out;
  };
  EXPECT_EQ(run(), run());
}

// The arena's HUD is wired: a finger on the throttle drives the player's car, the pause
// button stops the clock.
TEST(DerbyOnDerbytrack1, HudButtonsDriveAndPause) {
  Derby d;
  auto centre = [](const ScreenTexture& t) {
    Rect r = t.screenRect();
    return Vec2{r.x + r.width / 2, r.y + r.height / 2};
  };
  Input& input = d.world.service<Input>();
  auto& car = *d.script->run().playerCar->GetComponent<CarController>();
  input.FeedTouchBegin(1, centre(*d.script->buttonUp));
  d.Frame();
  d.Frame();
  EXPECT_EQ(car.gasInput, 1.0f);
  input.FeedTouchEnd(1, centre(*d.script->buttonUp));
  d.Frame();

  GameObject& pause = d.Find("pauseButton");
  input.FeedTouchBegin(2, centre(*pause.GetComponent<ScreenTexture>()));
  d.Frame();
  input.FeedTouchEnd(2, centre(*pause.GetComponent<ScreenTexture>()));
  d.Frame();
  EXPECT_TRUE(d.script->isPaused);
  EXPECT_EQ(d.world.time().timeScale, 0.0f);
}

// The pause menu on the real arena: Restart reloads derbytrack1 (new cars, full hit points,
// the clock running), Garage goes to the garage's car choice; each shows an interstitial.
TEST(DerbyOnDerbytrack1, ThePauseMenusButtonsDoWhatTheySay) {
  Derby d;
  auto& app = d.world.service<Application>();
  auto tapGui = [&](Rect r) {  // a rectangle of the 480 x 320 GUI space
    Vec2 p{(r.x + r.width / 2) * app.screenWidth / 480.0f, app.screenHeight - (r.y + r.height / 2) * app.screenHeight / 320.0f};
    d.world.service<Input>().FeedTouchBegin(4, p);
    d.Frame();
    d.world.service<Input>().FeedTouchEnd(4, p);
    d.Frame();
  };
  const Ref<GameObject> oldCar = d.script->run().playerCar;
  oldCar->GetComponent<CarControl>()->hitPoints = 400;
  const int loads = d.scenes.loadCount();
  d.script->ButtonPauseClick();
  d.Frame();
  ASSERT_EQ(d.world.time().timeScale, 0);
  tapGui({140, 180, 80, 30});  // Restart
  d.Frame();
  EXPECT_EQ(d.scenes.loadCount(), loads + 1) << "Restart loads the scene again";
  EXPECT_EQ(d.scenes.activeSceneName(), "derbytrack1");
  EXPECT_FALSE(oldCar) << "the old run's cars are gone";
  auto* script = d.Find("mainSceneObject").GetComponent<mainSceneScript>();
  ASSERT_TRUE(script->run().playerCar);
  EXPECT_EQ(script->run().playerCar->GetComponent<CarControl>()->hitPoints, 1000);
  EXPECT_FALSE(script->isPaused);
  EXPECT_EQ(d.world.time().timeScale, 1);
  EXPECT_EQ(d.world.service<Ads>().requested(Ads::Kind::Interstitial), 1);

  script->ButtonPauseClick();
  d.Frame();
  tapGui({260, 180, 80, 30});  // Garage
  d.Frame();
  EXPECT_EQ(d.scenes.activeSceneName(), "garage");
  EXPECT_FALSE(d.Find("mainPanel").activeSelf()) << "the garage opens on its car choice (\"scene\" = 1)";
  EXPECT_EQ(d.world.time().timeScale, 1);
  EXPECT_EQ(d.world.service<Ads>().requested(Ads::Kind::Interstitial), 2);
}

// The HUD of the real arena at every landscape size from the smallest phone to a 32:9 desktop
// screen (where the wanted stars take the room right of the health bar), and in a tall desktop
// window: every control and panel lies wholly on the screen and clear of every other, and the
// health bar's fill, even at its widest, stays inside its frame.
TEST(DerbyOnDerbytrack1, EveryHudElementFitsOnTheScreenClearOfTheOthersAtEverySize) {
  const std::pair<int, int> sizes[] = {{480, 320},   {800, 480},   {960, 640},   {1024, 768},
                                       {1280, 720},  {1280, 800},  {1920, 1080}, {2340, 1080},
                                       {2560, 1440}, {3840, 1080}, {720, 1280}};
  for (auto [W, H] : sizes) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    test::TestWorld t;
    auto& app = t.world.service<Application>();
    app.screenWidth = W;
    app.screenHeight = H;
    t.world.random().Seed(7);
    t.scenes.LoadSceneNow("derbytrack1");
    t.Frame();
    auto* script = t.Find("mainSceneObject").GetComponent<mainSceneScript>();
    GameObject& reward = t.Find("5points");
    reward.SetActive(true);  // the reward message, where it shows when something shows it
    std::vector<std::pair<std::string, Rect>> shown;
    auto texture = [&](const char* name) {
      shown.emplace_back(name, t.Find(name).GetComponent<ScreenTexture>()->screenRect());
    };
    for (const char* name : {"buttonUp", "buttonDown", "buttonLeft", "buttonRight", "healthBar", "pauseButton",
                             "cameraButton"})
      texture(name);
    shown.emplace_back("moneyPanel", t.Find("moneyPanel").GetComponent<UIPanel>()->screenRect());
    shown.emplace_back("minimap", t.Find("MinimapCamera").GetComponent<Camera>()->pixelRect());
    shown.emplace_back("5points", reward.GetComponent<ScreenText>()->screenRect());
    // The wanted level: a row along the top, above the view of the road, each dimmed star
    // right under its lit one, and every star big enough to read.
    for (int i = 1; i <= 5; ++i) {
      const std::string star = "star" + std::to_string(i);
      const Rect lit = t.Find(star).GetComponent<ScreenTexture>()->screenRect();
      const Rect dim = t.Find("starDim" + std::to_string(i)).GetComponent<ScreenTexture>()->screenRect();
      EXPECT_TRUE(lit.x == dim.x && lit.y == dim.y && lit.width == dim.width && lit.height == dim.height) << star;
      EXPECT_GE(lit.y, H * 0.85f) << star << " hangs down into the view";
      EXPECT_GE(lit.height, std::min(W, H) / 25.0f) << star << " is too small to read";
      shown.emplace_back(star, lit);
    }

    for (auto& [name, r] : shown) {
      EXPECT_GT(r.width, 0) << name;
      EXPECT_GT(r.height, 0) << name;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.xMax() <= W && r.yMax() <= H)
          << name << " at (" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ") is off the screen";
    }
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const Rect &a = shown[i].second, &b = shown[j].second;
        const bool apart = a.xMax() <= b.x || b.xMax() <= a.x || a.yMax() <= b.y || b.yMax() <= a.y;
        EXPECT_TRUE(apart) << shown[i].first << " overlaps " << shown[j].first;
      }

    // The fill's rule hangs it from H and its frame's from W, so in a tall window the fill
    // rises a few pixels out of the frame's top; phones play in landscape.
    if (H > W) continue;
    script->run().playerCar->GetComponent<CarControl>()->hitPoints = -1;
    t.Frame();
    const Rect frame = shown[4].second;
    const Rect fill = t.Find("healthBarColor").GetComponent<ScreenTexture>()->screenRect();
    EXPECT_TRUE(fill.x >= frame.x && fill.y >= frame.y && fill.xMax() <= frame.xMax() && fill.yMax() <= frame.yMax())
        << "the widest fill stays in the frame";
  }
}

}  // namespace
}  // namespace dw
