#pragma once
// A flat ground with the package's car on it, stepped in fixed steps: the fixture every
// vehicle test drives.
#include <functional>
#include <string>

#include "TestWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/CarController.h"

namespace dw::test {

struct VehicleWorld : TestWorld {
  // Flat ground with its top at y = 0, 100 m wide and 2 km long from z = -100, and the car
  // standing at the origin facing +z (extra objects, as JSON, join the scene). The ground is
  // tiles of 100 m: Bullet's ray casts against one huge box come back centimetres off.
  explicit VehicleWorld(const std::string& extraObjects = "") {
    std::string scene = R"({ "objects": [ { "template": "packageCar", "name": "car", "position": [0, 0.02, 0] })";
    for (int i = 0; i < 20; ++i)
      scene += R"(, { "name": "ground", "position": [0, -0.5, )" + std::to_string(i * 100 - 50) +
               R"(], "components": [ { "type": "BoxCollider", "size": [100, 1, 100] } ] })";
    if (!extraObjects.empty()) scene += ", " + extraObjects;
    Load(scene + "] }");
    car = Find("car").GetComponent<CarController>();
    Simulate(1.0f);  // settle on the springs
  }

  Vec3 carPosition() { return car->transform().position(); }

  CarController* car = nullptr;
};

}  // namespace dw::test
