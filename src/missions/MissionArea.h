#pragma once
// A mission's trigger area that tells its mission whether a qualifying car is inside. Cars are
// counted by body: a car of three boxes driving in is one arrival, and one departure when its
// last box has left. A switched-off area has nobody inside (the physics sends it no Exits), so
// switching it off clears what it told its mission: a flag left standing would offer, reveal
// or pay for a car that is no longer there.
//
// The qualifying colliders of the three mission kinds are here too.
#include "platform/core/Behaviour.h"
#include "platform/physics/TriggerOccupancy.h"

namespace dw {

class Collider;

// Tagged "Player": the player's car, whatever it is.
bool IsPlayerCollider(const Collider& c);
// Tagged "Player" on an object named "ambulance": the player's emergency vehicle.
bool IsPlayerAmbulance(const Collider& c);
// On an object named "bus" whose derby controller (on it or a parent) is driven by the player.
bool IsPlayersBus(const Collider& c);

class MissionArea : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDisable() override;

 protected:
  virtual bool Qualifies(const Collider& other) const = 0;
  // A qualifying car came in (`collider` is its first collider inside) or, with null, the last
  // one left or the area was switched off.
  virtual void Touch(GameObject* collider) = 0;

 private:
  TriggerOccupancy inside_;
};

}  // namespace dw
