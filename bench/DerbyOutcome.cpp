/*
 * Plays one derby without drawing and prints a single line on how it ended. The scene is loaded
 * into a freshly seeded world and stepped once so that the cars exist; after that each turn of the
 * loop feeds the player's input, steps the world and reads the DerbyRun service for an ending.
 * Input has to go in before the step that uses it. Alongside, the sum of all hit points is watched
 * to find the longest stretch in which it did not change.
 */
#include "DerbyOutcome.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/scenes/SceneManager.h"
#include "platform/vehicles/CarController.h"
#include "play/CarControl.h"
#include "play/mainSceneScript.h"

namespace dw::bench {

namespace {

CarControl* ControlOf(const Ref<GameObject>& car) { return car ? car->GetComponent<CarControl>() : nullptr; }

// The driving player: full throttle at the nearest live bot, as a player chasing the weakest
// target would roughly do; a car standing for 2 s reverses with the wheel turned for 1.5 s.
struct Chaser {
  // Times in seconds, with -1 for "not standing" and "not reversing"; as time starts at zero, -1
  // can't be mistaken for a real moment.
  float standingSince = -1, reversingUntil = -1;
  int flip = 1;

  void Drive(Input& in, const DerbyRun& run, float now) {
    const GameObject* me = run.playerCar.get();
    if (!me) return;
    const Transform& t = me->transform();
    float best = std::numeric_limits<float>::max(), steer = 0;
    for (const Ref<GameObject>& b : run.bots) {
      const CarControl* cc = ControlOf(b);
      if (!cc || !cc->isAlife) continue;
      // In the car's own frame, x over the flat distance is the sine of the angle to the bot. A
      // bot 3 to the right and 4 ahead gives d = 5 and steer = 0.6; doubled below to 1.2, it is
      // clamped to full lock.
      Vec3 local = t.InverseTransformPoint(b->transform().position());
      local.y = 0;
      const float d = local.Magnitude();
      // A bot at exactly the same spot is passed over, which avoids dividing by zero.
      if (d < best && d > 0) {
        best = d;
        steer = local.x / d;
      }
    }
    const auto* car = me->GetComponent<CarController>();
    const float speed = car ? car->speed : 0;
    // Returning here keeps the standing timer from running while the car backs off.
    if (now < reversingUntil) {
      in.FeedAxis("Vertical", 0);
      in.FeedAxis("Brake", 1);
      in.FeedAxis("Horizontal", static_cast<float>(flip));
      return;
    }
    if (speed < 2) {
      // A car standing since 10.0 s triggers just after 12.0 s and reverses for 1.5 s from then.
      // The step that triggers still drives forward; the next call starts reversing. Flipping the
      // side each time stops it repeating the same failed turn.
      if (standingSince < 0) standingSince = now;
      if (now - standingSince > 2) {
        reversingUntil = now + 1.5f;
        standingSince = -1;
        flip = -flip;
      }
    } else {
      standingSince = -1;
    }
    in.FeedAxis("Brake", 0);
    in.FeedAxis("Vertical", 1);
    in.FeedAxis("Horizontal", std::fmax(-1.0f, std::fmin(1.0f, steer * 2)));
  }
};

// Serves only to notice change: any difference from the last sum counts as activity.
float HitPointSum(const DerbyRun& run) {
  float sum = 0;
  if (const CarControl* p = ControlOf(run.playerCar)) sum += p->hitPoints;
  for (auto& b : run.bots)
    if (const CarControl* cc = ControlOf(b)) sum += cc->hitPoints;
  return sum;
}

}  // namespace

int RunDerbyOutcome(const std::string& scene, unsigned long seed, const std::string& player, float seconds) {
  if (player != "idle" && player != "throttle" && player != "drive") {
    std::fprintf(stderr, "player must be idle, throttle or drive, not \"%s\"\n", player.c_str());
    return 1;
  }
  World world;
  world.random().Seed(seed);
  try {
    world.service<SceneManager>().LoadSceneNow(scene);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const float dt = world.time().fixedDeltaTime;
  // Until this frame has run there are no cars, so the check below would reject every scene.
  world.Frame(dt);  // the scene setup spawns the cars on its start
  DerbyRun* run = world.findService<DerbyRun>();
  if (!run || !ControlOf(run->playerCar) || run->bots.empty()) {
    std::fprintf(stderr, "%s spawned no derby (a player's car and bots)\n", scene.c_str());
    return 1;
  }
  Input& in = world.service<Input>();
  Chaser chaser;
  float lastChange = 0, quietest = 0, lastSum = HitPointSum(*run);
  const char* how = "undecided";
  while (world.time().time < seconds) {
    const float now = static_cast<float>(world.time().time);
    if (player == "throttle") in.FeedAxis("Vertical", 1);
    if (player == "drive") chaser.Drive(in, *run, now);
    world.Frame(dt);
    // An exact comparison is right here, because untouched hit points add up to the same float in
    // the same order.
    if (const float sum = HitPointSum(*run); sum != lastSum) {
      lastSum = sum;
      lastChange = now;
    }
    // Updated every step, so a quiet stretch still running at the end counts too.
    quietest = std::fmax(quietest, now - lastChange);
    // The order settles ties: a player wrecked in the same step that ends the derby is reported as
    // wrecked, even in first place.
    if (!ControlOf(run->playerCar)->isAlife) {
      how = "wrecked";
      break;
    }
    if (run->endedQuiet) {
      how = "quiet";
      break;
    }
    if (run->place == 1) {
      how = "won";
      break;
    }
  }
  std::printf("outcome %s %lu %s place=%d end=%.1f how=%s quietest=%.1f\n", scene.c_str(), seed, player.c_str(),
              run->place, world.time().time, how, quietest);
  return 0;
}

}  // namespace dw::bench
