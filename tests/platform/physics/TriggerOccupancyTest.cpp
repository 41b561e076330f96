// A trigger that counts the bodies inside it, through real trigger events, with a body of two
// box colliders as the game's cars are.
#include <gtest/gtest.h>

#include <functional>

#include "PhysicsTestWorld.h"
#include "platform/physics/TriggerOccupancy.h"

namespace dw {
namespace {

using Lines = std::vector<std::string>;

// Keeps the occupancy of its trigger and writes down each arrival and departure.
class Gate : public Behaviour {
 public:
  TriggerOccupancy inside;
  Lines log;
  void OnTriggerEnter(Collider& o) override {
    if (GameObject* b = inside.Enter(o)) log.push_back("in " + b->name);
  }
  void OnTriggerExit(Collider& o) override {
    if (GameObject* b = inside.Exit(o)) log.push_back("out " + b->name);
  }
  void OnDisable() override { inside.Clear(); }
};

struct GateWorld : test::PhysicsWorld {
  Gate* gate = nullptr;
  GameObject* car = nullptr;
  GameObject* rear = nullptr;  // the second box's object
  GateWorld() {
    physics.SetGravity({});
    GameObject& g = Trigger("gate", {0, 0, 0}, {4, 4, 4});  // z from -2 to 2
    gate = &g.AddComponent<Gate>();
    // Two boxes one behind the other, 1 m each, 1 m apart: "front" at the body's origin.
    car = &Object("car", {0, 0, -6});
    car->AddComponent<Rigidbody>().SetUseGravity(false);
    GameObject& front = Object("front", {0, 0, -6}, Quat::Identity(), &car->transform());
    front.AddComponent<BoxCollider>().SetSize({1, 1, 1});
    rear = &Object("rear", {0, 0, -8}, Quat::Identity(), &car->transform());
    rear->AddComponent<BoxCollider>().SetSize({1, 1, 1});
  }
  void MoveCarTo(float z) {
    car->transform().SetPosition({0, 0, z});
    Steps(2);
  }
};

TEST(TriggerOccupancy, CountsBodiesNotColliders) {
  struct Case {
    const char* what;
    std::function<void(GateWorld&)> act;  // from the car with both boxes inside the gate
    Lines log;                            // after driving in and acting
    int count;
  };
  const Case cases[] = {
      {"enter with two colliders", [](GateWorld&) {}, {"in car"}, 1},
      // The front box leaves the gate while the rear one is still in it: nothing yet.
      {"leave with one still inside", [](GateWorld& w) { w.MoveCarTo(3.0f); }, {"in car"}, 1},
      {"then leave with the last one", [](GateWorld& w) { w.MoveCarTo(3.0f); w.MoveCarTo(8.0f); }, {"in car", "out car"}, 0},
      {"switched off inside", [](GateWorld& w) { w.car->SetActive(false); w.Steps(2); }, {"in car", "out car"}, 0},
      {"switched off and on inside",
       [](GateWorld& w) {
         w.car->SetActive(false);
         w.Steps(2);
         w.car->SetActive(true);
         w.Steps(2);
       },
       {"in car", "out car", "in car"}, 1},
      {"one box switched off inside", [](GateWorld& w) { w.rear->SetActive(false); w.Steps(2); }, {"in car"}, 1},
      {"destroyed inside", [](GateWorld& w) { w.world.Destroy(*w.car); w.Steps(2); }, {"in car", "out car"}, 0},
      // The gate hears no Exits while it is off; it starts again from nobody.
      {"gate switched off and on",
       [](GateWorld& w) {
         w.gate->gameObject().SetActive(false);
         w.Steps(2);
         w.gate->gameObject().SetActive(true);
         w.Steps(2);
       },
       {"in car", "in car"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GateWorld w;
    w.Steps(1);
    w.MoveCarTo(1.0f);  // front box at z 1, rear box at -1: both inside
    c.act(w);
    EXPECT_EQ(w.gate->log, c.log);
    EXPECT_EQ(w.gate->inside.count(), c.count);
  }
}

}  // namespace
}  // namespace dw
