// The derby pinned: a seeded 40 s single-player derby on a frozen copy of derbytrack1 and its
// car templates (tests/data/derby_golden, so content changes elsewhere do not move it), with the
// hit points and a hash of every car's pose at the end checked in. Any change to physics, the
// AI, the order components run in, or the dents shows here; one made on purpose updates the
// values below and says so in a line of its commit message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "PoseHash.h"
#include "TestWorld.h"
#include "platform/data/DataFiles.h"
#include "play/CarControl.h"
#include "play/mainSceneScript.h"

namespace dw {
namespace {

// The run as it stood when last updated: the player first, then the bots in spawn order
// (hit points to the hundredth).
const std::vector<float> kGoldenHitPoints = {939.85f, 551.67f, 666.99f, 357.28f, 138.46f};
constexpr uint64_t kGoldenPoseHash = 0x87de2735f03222b1;

TEST(DerbyGolden, ASeededFortySecondDerbyEndsAsPinned) {
  test::TestWorld t;
  t.world.service<DataFiles>().AddOverlay(std::string(DW_TEST_DATA_DIR) + "/derby_golden");
  t.world.random().Seed(7);
  t.scenes.LoadSceneNow("derbytrack1");
  t.Frame();
  auto* script = t.Find("mainSceneObject").GetComponent<mainSceneScript>();
  std::vector<GameObject*> cars{script->run().playerCar.get()};
  for (auto& b : script->run().bots) cars.push_back(b.get());
  ASSERT_EQ(cars.size(), kGoldenHitPoints.size());
  t.Simulate(40);

  std::vector<float> hp;
  test::PoseHash hash;
  for (GameObject* c : cars) {
    ASSERT_NE(c, nullptr);
    hp.push_back(c->GetComponent<CarControl>()->hitPoints);
    const Vec3 p = c->transform().position();
    const Quat q = c->transform().rotation();
    for (float v : {p.x, p.y, p.z}) hash.Add(v, 1000);
    for (float v : {q.x, q.y, q.z, q.w}) hash.Add(v, 1000);
  }
  std::ostringstream now;
  now << "const std::vector<float> kGoldenHitPoints = {";
  now.setf(std::ios::fixed);
  now.precision(2);
  for (size_t i = 0; i < hp.size(); ++i) now << (i ? ", " : "") << hp[i] << "f";
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(hash.h));
  now << "};\nconstexpr uint64_t kGoldenPoseHash = " << hex << ";";
  bool same = hash.h == kGoldenPoseHash;
  for (size_t i = 0; i < hp.size(); ++i) same = same && std::fabs(hp[i] - kGoldenHitPoints[i]) < 0.005f;
  EXPECT_TRUE(same) << "The pinned derby ended differently. If physics, the AI, the order components run in or the dents "
                       "changed on purpose, put these lines into tests/play/DerbyGoldenTest.cpp and say so in a line of "
                       "the commit message:\n"
                    << now.str();
}

}  // namespace
}  // namespace dw
