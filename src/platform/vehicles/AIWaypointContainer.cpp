/*
 * Numbers listed waypoints by live entries alone, so when one dies those after it move down an
 * index.
 */
#include "platform/vehicles/AIWaypointContainer.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(AIWaypointContainer)

int AIWaypointContainer::count() const {
  if (waypoints.empty()) return transform().childCount();
  int n = 0;
  for (const Ref<Transform>& w : waypoints)
    if (w) ++n;
  return n;
}

const Transform* AIWaypointContainer::At(int i) const {
  if (waypoints.empty()) return transform().GetChild(i);
  // i drops only at live entries: with entry 0 dead and 1 alive, At(0) returns entry 1.
  for (const Ref<Transform>& w : waypoints)
    if (w && i-- == 0) return w.get();
  return nullptr;
}

Vec3 AIWaypointContainer::Position(int i) const {
  const int n = count();
  if (n == 0) return {};
  i %= n;
  // % keeps the sign: of 4 waypoints, -1 stays -1 and becomes 3 here.
  if (i < 0) i += n;
  const Transform* t = At(i);
  return t ? t->position() : Vec3{};
}

int AIWaypointContainer::Nearest(Vec3 p) const {
  int best = 0;
  float bestD = 0;
  for (int i = 0, n = count(); i < n; ++i) {
    float d = (Position(i) - p).SqrMagnitude();
    // Strict, so a tie keeps the lower index.
    if (i == 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  return best;
}

}  // namespace dw
