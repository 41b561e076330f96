#pragma once
// The path an AI car follows: waypoints in driving order, closed into a loop. Scene data names
// them in `waypoints`; left empty, the container's child objects are the waypoints, in order.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class AIWaypointContainer : public Behaviour {
 public:
  std::vector<Ref<Transform>> waypoints;

  // Waypoints alive now (the children when the list is empty).
  int count() const;
  // World position of waypoint i, wrapped round the loop; (0, 0, 0) for an empty path.
  Vec3 Position(int i) const;
  // The waypoint nearest to a point: where a car placed anywhere joins the path.
  int Nearest(Vec3 p) const;

  static void Reflect(auto& t) { t.field("waypoints", &AIWaypointContainer::waypoints); }

 private:
  const Transform* At(int i) const;
};

}  // namespace dw
