#pragma once
// A test world with real Bullet behind it, shapes made in one line, a component that writes
// down every trigger and collision callback it gets, and a four-wheel car from scene data.
#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace dw::test {

// Every physics callback as "Enter", "Stay" or "Exit" with the kind and the other object's
// name ("TriggerEnter other"), and the collisions as they were handed over.
class ContactLog : public Behaviour {
 public:
  struct Hit {
    std::string phase;
    Vec3 relativeVelocity;
    std::vector<Vec3> localPoints;  // contacts in this object's frame
    std::vector<Vec3> normals;
    std::string thisCollider, otherCollider;  // object names of the first contact's colliders
  };
  std::vector<std::string> lines;
  std::vector<Hit> hits;

  void Note(const std::string& what, const Collider& other) { lines.push_back(what + " " + other.gameObject().name); }
  void OnTriggerEnter(Collider& o) override { Note("TriggerEnter", o); }
  void OnTriggerStay(Collider& o) override { Note("TriggerStay", o); }
  void OnTriggerExit(Collider& o) override { Note("TriggerExit", o); }
  void OnCollisionEnter(const Collision& c) override { Record("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { Record("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { Record("CollisionExit", c); }

  void Record(const std::string& phase, const Collision& c) {
    Note(phase, *c.collider);
    Hit h{phase, c.relativeVelocity, {}, {}, "", ""};
    for (const ContactPoint& p : c.contacts) {
      h.localPoints.push_back(transform().InverseTransformPoint(p.point));
      h.normals.push_back(p.normal);
    }
    if (!c.contacts.empty()) {
      h.thisCollider = c.contacts[0].thisCollider->gameObject().name;
      h.otherCollider = c.contacts[0].otherCollider->gameObject().name;
    }
    hits.push_back(h);
  }
  // The lines without the Stay ones, and how many Stays there were.
  std::vector<std::string> WithoutStays() const {
    std::vector<std::string> out;
    for (auto& l : lines)
      if (l.find("Stay") == std::string::npos) out.push_back(l);
    return out;
  }
  int Stays() const { return static_cast<int>(lines.size() - WithoutStays().size()); }
};

struct PhysicsWorld : TestWorld {
  Physics& physics = world.service<Physics>();

  static constexpr float kStep = 0.02f;

  void Steps(int n) {
    for (int i = 0; i < n; ++i) Frame(kStep);
  }

  GameObject& Object(const std::string& name, Vec3 position, Quat rotation = Quat::Identity(), Transform* parent = nullptr) {
    GameObject& g = world.CreateObject(name, parent);
    g.transform().SetPositionAndRotation(position, rotation);
    return g;
  }
  GameObject& StaticBox(const std::string& name, Vec3 position, Vec3 size, Quat rotation = Quat::Identity()) {
    GameObject& g = Object(name, position, rotation);
    g.AddComponent<BoxCollider>().SetSize(size);
    return g;
  }
  GameObject& Trigger(const std::string& name, Vec3 position, Vec3 size, Transform* parent = nullptr) {
    GameObject& g = Object(name, position, Quat::Identity(), parent);
    auto& c = g.AddComponent<BoxCollider>();
    c.SetSize(size);
    c.SetTrigger(true);
    return g;
  }
  // A ball that floats (no gravity) unless told otherwise.
  GameObject& Ball(const std::string& name, Vec3 position, float radius, float mass, bool gravity = false) {
    GameObject& g = Object(name, position);
    auto& rb = g.AddComponent<Rigidbody>();
    rb.SetMass(mass);
    rb.SetUseGravity(gravity);
    g.AddComponent<SphereCollider>().SetRadius(radius);
    return g;
  }
};

// A 1,500 kg car on four wheel colliders, built from scene data: 4 m long, wheels 0.35 m in
// radius 2.6 m apart front to back and 1.6 m side to side, centre of mass 0.25 m above the
// wheel centres.
struct Car {
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right

  static constexpr float kWheelbase = 2.6f;  // m
  static constexpr float kRadius = 0.35f;    // m

  Vec3 velocity() const { return body->velocity(); }
  float speed() const { return body->velocity().Magnitude(); }
  float forwardSpeed() const { return Vec3::Dot(body->velocity(), root->transform().forward()); }
  float kmh() const { return forwardSpeed() * 3.6f; }
  void Drive(float motor, float brake = 0, float steer = 0) {
    for (size_t i = 0; i < wheels.size(); ++i) {
      wheels[i]->motorTorque = motor;
      wheels[i]->brakeTorque = brake;
      wheels[i]->steerAngle = i < 2 ? steer : 0.0f;
    }
  }
  void SetFriction(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways) {
    for (WheelCollider* w : wheels) {
      w->forwardFriction = forward;
      w->sidewaysFriction = sideways;
    }
  }
};

// Loads a scene of the car named "car" and the objects of `extraObjects` (scene-data objects,
// comma-separated, for the ground) and finds its parts.
Car LoadCar(TestWorld& t, Vec3 position, Vec3 eulerDegrees, const std::string& extraObjects);

}  // namespace dw::test
