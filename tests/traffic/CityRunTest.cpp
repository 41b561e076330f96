// The city on derbytrack1 run headless for ten simulated minutes with a fixed seed, the player
// taken round it beside one traffic car after another (CityRun), and what a player would care
// about in it.
#include <gtest/gtest.h>

#include <cstdio>

#include "traffic/CityRun.h"
#include "vehicle/SkidMarks.h"

namespace dw {
namespace {

TEST(CityRun, TenMinutesOfTrafficKeepApartKeepMovingAndLeaveNothingBehind) {
  test::CityRun run(7);
  run.Run(600);
  const test::CitySummary& s = run.summary;
  std::printf("%s\n", s.Describe().c_str());
  ASSERT_GE(s.trafficCars, 20);
  // Nothing sinks into or drives through another car. Traffic that meets at a junction still
  // collides (one centre-line ray sees only what is straight ahead): such a knock sinks in
  // about 6 cm and is pushed out within a few steps; a car driving through another stays in.
  EXPECT_LE(s.worstOverlap, 0.1f) << s.worstOverlapAt;
  EXPECT_LE(s.worstStall, 30.0f) << s.worstStallAt;
  EXPECT_GE(s.waypointsReached, 100) << "the traffic the camera meets drives on";
  EXPECT_GE(s.mostActiveTraffic, 2);
  EXPECT_LE(s.mostActiveTraffic, 6) << "the camera switches at most six cars on";
  EXPECT_EQ(s.objectsAtEnd, s.objectsAtOneMinute);
  // Heap in use may still grow by what the skid-mark pools take as they fill; no more.
  EXPECT_LT(s.heapAtEnd, s.heapAtOneMinute + 512 * 1024);
}

// The same seed runs the same city: every draw (the AI loop's spawns, routes at junctions,
// back-off steering) comes from the world's one generator.
TEST(CityRun, TheSameSeedGivesTheSameCity) {
  auto hash = [](uint64_t seed) {
    test::CityRun run(seed);
    run.Run(60);
    return run.summary.stateHash;
  };
  EXPECT_EQ(hash(7), hash(7));
  EXPECT_NE(hash(7), hash(8)) << "the hash reads the cars' poses";
}

}  // namespace
}  // namespace dw
