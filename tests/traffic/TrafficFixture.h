#pragma once
// Flat ground with one traffic car (tests/data/templates/trafficTestCar) at the origin facing
// +z, and whatever road pieces a test adds as JSON objects.
#include <string>

#include "TestWorld.h"
#include "traffic/carBotScript.h"

namespace dw::test {

// A waypoint object: its "checkpoint" trigger and its successors (object names).
inline std::string Waypoint(const std::string& name, Vec3 p, const std::string& next, float speed = 1000,
                            int botsCount = 0) {
  return R"({ "name": ")" + name + R"(", "tag": "checkpoint", "layer": "Ignore Raycast", "position": [)" +
         std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) +
         R"(], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [8, 3, 2] },
           { "type": "wayPointScript", "speed": )" + std::to_string(speed) + R"(, "botsCount": )" +
         std::to_string(botsCount) + R"(, "nextTargets": [)" + next + "] } ] }";
}

// Ground of 100 m tiles (top at y = 0) over tile columns x0 .. x1 and rows z0 .. z1, as JSON
// objects each after a comma.
inline std::string GroundTiles(int x0, int x1, int z0, int z1) {
  std::string out;
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z)
      out += R"(, { "name": "ground", "position": [)" + std::to_string(x * 100) + ", -0.5, " + std::to_string(z * 100) +
             R"(], "components": [ { "type": "BoxCollider", "size": [100, 1, 100] } ] })";
  return out;
}

struct TrafficWorld : TestWorld {
  explicit TrafficWorld(const std::string& extraObjects = "") {
    std::string scene = R"({ "objects": [ { "template": "trafficTestCar", "name": "car", "position": [0, 0.05, 0] })";
    scene += GroundTiles(-1, 1, -1, 3);
    if (!extraObjects.empty()) scene += ", " + extraObjects;
    Load(scene + "] }");
    car = Find("car").GetComponent<carBotScript>();
  }

  Vec3 position() const { return car->transform().position(); }

  carBotScript* car = nullptr;
};

}  // namespace dw::test
