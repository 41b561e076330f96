#pragma once
// A catapult arm on a hinge: the player's car entering the arm's trigger area starts a swing
// (a steady torque each fixed step), and the swing stops once a collider tagged "zatvorEnd"
// (the stop the scene places at the end of the arc) is inside the area.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace dw {

class Rigidbody;

class catapultScript : public Behaviour {
 public:
  bool isShot = false;  // the arm is swinging
  // N m about world axes, each fixed step of the swing. The arm was first pushed once per
  // rendered frame with (0, 0, 2000000); at 60 frames to 50 steps a second that is 1.2 pushes
  // a step, so this is the same swing at 60 frames per second, now at any frame rate.
  Vec3 torque{0, 0, 2400000};

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;

  static void Reflect(auto& t) { t.field("isShot", &catapultScript::isShot).field("torque", &catapultScript::torque); }

 private:
  void StopAtTheEnd(const Collider& other);
  Ref<Rigidbody> body_;
};

}  // namespace dw
