/*
 * Describes a car as JSON, loads it through the ordinary scene loader and returns pointers to the
 * loaded parts, which belong to the test world, so the Car must not outlive it.
 */
#include "PhysicsTestWorld.h"

#include <nlohmann/json.hpp>

namespace dw::test {

Car LoadCar(TestWorld& t, Vec3 position, Vec3 eulerDegrees, const std::string& extraObjects) {
  using nlohmann::json;
  // nlohmann turns a list of string-led pairs into an object, so the extra braces around the
  // collider keep "components" a one-element array.
  auto wheel = [](const char* name, float x, float z) {
    return json{{"name", name},
                {"position", {x, 0, z}},
                {"components",
                 {{{"type", "WheelCollider"},
                   {"radius", Car::kRadius},
                   {"suspensionDistance", 0.2},
                   {"mass", 20},
                   {"suspensionSpring", {{"spring", 50000}, {"damper", 4500}, {"targetPosition", 0.5}}},
                   {"forwardFriction",
                    {{"extremumSlip", 1}, {"extremumValue", 300}, {"asymptoteSlip", 2}, {"asymptoteValue", 150}, {"stiffness", 1}}},
                   {"sidewaysFriction",
                    {{"extremumSlip", 1}, {"extremumValue", 300}, {"asymptoteSlip", 2}, {"asymptoteValue", 150}, {"stiffness", 1}}}}}}};
  };
  // Axles sit at z +1.3 and -1.3.
  const float half = Car::kWheelbase / 2;
  // The box spans y 0 to 0.5 (0.25 ± 0.25), so its underside is level with the wheel centres.
  json car = {{"name", "car"},
              {"position", {position.x, position.y, position.z}},
              {"rotation", {eulerDegrees.x, eulerDegrees.y, eulerDegrees.z}},
              {"components",
               {{{"type", "Rigidbody"}, {"mass", 1500}},
                {{"type", "BoxCollider"}, {"center", {0, 0.25, 0}}, {"size", {1.7, 0.5, 4.0}}}}},
              {"children",
               {wheel("wheelFL", -0.8f, half), wheel("wheelFR", 0.8f, half), wheel("wheelRL", -0.8f, -half),
                wheel("wheelRR", 0.8f, -half)}}};
  // The comma is added only when something follows, since JSON forbids a trailing one;
  // extraObjects therefore brings no outer brackets or leading comma.
  std::string scene = R"({"objects": [)" + car.dump() + (extraObjects.empty() ? "" : "," + extraObjects) + "]}";
  t.Load(scene);
  Car c;
  c.root = &t.Find("car");
  c.body = c.root->GetComponent<Rigidbody>();
  // Order matters: Drive steers indices 0 and 1, so the front wheels come first.
  for (const char* n : {"wheelFL", "wheelFR", "wheelRL", "wheelRR"})
    c.wheels.push_back(c.root->transform().Find(n)->gameObject().GetComponent<WheelCollider>());
  return c;
}

}  // namespace dw::test
