#pragma once
// Flat ground with one police car (tests/data/templates/policeTestCar) at the origin facing +z,
// the scene's five wanted stars (switched off) and money text, and a route: a
// checkPointScript "route" over checkpoint objects a test names by position.
#include <string>
#include <vector>

#include "TrafficFixture.h"
#include "missions/checkPointScript.h"
#include "platform/core/GameObject.h"
#include "platform/ui/ScreenElements.h"
#include "traffic/policeCarScript.h"

namespace dw::test {

// A straight route up +z, driven downwards: entry 0 far off to the side (more than 100 m from
// entry 1, so reaching entry 1 ends the chase), entries 1 .. 9 every 8 m from z = 70 down to
// z = 6 just ahead of the car, and entry 10 behind it.
inline std::vector<Vec3> StraightRoute() {
  std::vector<Vec3> r = {{150, 0, 70}};
  for (float z = 70; z >= 6; z -= 8) r.push_back({0, 0, z});
  r.push_back({0, 0, -10});
  return r;
}

struct PoliceWorld : TestWorld {
  explicit PoliceWorld(const std::vector<Vec3>& route = StraightRoute(), const std::string& extraObjects = "",
                       int cars = 1) {
    std::string scene = R"({ "objects": [ )";
    for (int i = 0; i < cars; ++i)
      scene += R"({ "template": "policeTestCar", "name": "police)" + std::to_string(i) + R"(", "position": [)" +
               std::to_string(i * 10) + ", 0.05, 0] }, ";
    scene += R"({ "name": "moneyText", "components": [ { "type": "ScreenText", "text": "" } ] })";
    for (int i = 1; i <= 5; ++i)
      scene += R"(, { "name": "star)" + std::to_string(i) +
               R"(", "active": false, "components": [ { "type": "ScreenTexture", "pixelInset": [0, 0, 32, 32] } ] })";
    std::string list;
    for (size_t i = 0; i < route.size(); ++i) {
      const Vec3 p = route[i];
      scene += R"(, { "name": "cp)" + std::to_string(i) + R"(", "position": [)" + std::to_string(p.x) + "," +
               std::to_string(p.y) + "," + std::to_string(p.z) + "] }";
      list += (i ? ", \"cp" : "\"cp") + std::to_string(i) + "\"";
    }
    scene += R"(, { "name": "route", "components": [ { "type": "checkPointScript", "checkPoints": [)" + list + "] } ] }";
    scene += GroundTiles(-1, 2, -1, 2);
    if (!extraObjects.empty()) scene += ", " + extraObjects;
    Load(scene + "] }");
    for (int i = 0; i < cars; ++i) {
      policeCarScript* p = Find("police" + std::to_string(i)).GetComponent<policeCarScript>();
      p->checkPoint = world.Find("route");
      p->moneyText = Find("moneyText").GetComponent<ScreenText>();
      p->starEnabled1 = star(1), p->starEnabled2 = star(2), p->starEnabled3 = star(3);
      p->starEnabled4 = star(4), p->starEnabled5 = star(5);
      police.push_back(p);
    }
    car = police.front();
  }

  ScreenTexture* star(int n) { return Find("star" + std::to_string(n)).GetComponent<ScreenTexture>(); }
  int litStars() {
    int n = 0;
    for (int i = 1; i <= 5; ++i) n += Find("star" + std::to_string(i)).activeSelf() ? 1 : 0;
    return n;
  }
  bool sirenOn() { return car->siren && car->siren->activeSelf(); }
  Vec3 position() const { return car->transform().position(); }

  std::vector<policeCarScript*> police;
  policeCarScript* car = nullptr;
};

}  // namespace dw::test
