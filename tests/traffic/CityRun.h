#pragma once
// A seeded headless run of the city on derbytrack1 and what a player would care about in it:
// car bodies never sink into each other, traffic keeps moving along the road graph, few cars
// are simulated at once, nothing piles up in memory, and the same seed runs the same way.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TestWorld.h"

namespace dw {
class BoxCollider;
}

namespace dw::test {

struct CitySummary {
  float seconds = 0;            // simulated
  int cars = 0;                 // every car body seen (derby, traffic, AI)
  int trafficCars = 0;          // cars of the road graph: placed traffic and the AI loop's
  // m, the deepest overlap of two road-graph traffic cars' bodies (carBotScript or
  // botWOPhysScript) kept for kSettleSteps steps in a row:
  // cars sinking into or driving through each other. An impact sinks in for the step it lands
  // in, as far as the closing speed carries it in one fixed step (4 cm at 2 m/s), and the
  // contacts push it out over the next few; that depth is worstImpact.
  float worstOverlap = 0;
  std::string worstOverlapAt;   // which two, when
  // The same where one of the two is another kind of car: the AI loop's (the package's driver
  // with its own sensors, which traffic's look-ahead does not stop for), the player's or a
  // derby car.
  float worstOtherOverlap = 0;
  std::string worstOtherOverlapAt;
  float worstImpact = 0;        // m, any two cars in the step an impact lands in
  float worstStall = 0;         // s an active traffic car went without a new waypoint, its ray clear
  std::string worstStallAt;
  int mostActiveTraffic = 0;    // traffic cars switched on at one step, at most
  int waypointsReached = 0;     // by all traffic together
  size_t objectsAtOneMinute = 0, objectsAtEnd = 0;
  size_t heapAtOneMinute = 0, heapAtEnd = 0;  // bytes in use
  uint64_t stateHash = 0;       // every car's pose at the end

  std::string Describe() const;
};

// The player drives a mission vehicle (no derby: the traffic is what is watched) and is taken
// round the city, beside another traffic car every kTourStop seconds, so that the camera
// switches traffic on and off all over it.
struct CityRun : TestWorld {
  static constexpr int kSettleSteps = 5;
  static constexpr float kTourStop = 45;  // s: longer than a stall may last
  explicit CityRun(uint64_t seed);
  // Runs `seconds` more of the city, one fixed step a frame, checking every step.
  void Run(float seconds);
  CitySummary summary;

 private:
  struct Car {
    GameObject* object;
    bool traffic;    // placed traffic or the AI loop's, not the derby's
    bool roadGraph;  // traffic that drives the road graph itself
    std::vector<BoxCollider*> boxes;
    float radius = 0;  // m round the object's origin, holding every box
    // The traffic's progress: the waypoint it heads for, and since when.
    const void* heading = nullptr;
    int aiWaypoint = -1;
    float since = 0;
  };
  void Collect();
  void Check();
  void Tour();
  float nextStop_ = 0;
  std::vector<Car> cars_;
  // m, each pair of boxes' overlap in the last kSettleSteps steps
  std::map<std::pair<const BoxCollider*, const BoxCollider*>, std::array<float, kSettleSteps>> overlaps_;
  long step_ = 0;
};

// The deepest overlap of two oriented boxes (centre, three unit axes, half sizes); 0 apart.
float BoxOverlap(Vec3 ca, const Vec3 (&axesA)[3], Vec3 halfA, Vec3 cb, const Vec3 (&axesB)[3], Vec3 halfB);

}  // namespace dw::test
