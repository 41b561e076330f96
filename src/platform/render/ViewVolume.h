#pragma once
// The part of the world one camera render can draw: inside the six planes of its view frustum
// and no farther from its eye than its reach (the camera's far plane or the quality level's
// draw distance, whichever is nearer). The renderer culls its draws with it; code that need do
// nothing for what no camera draws (an animated figure out of every view) asks it too.
#include "platform/core/Math.h"

namespace dw {

class Camera;
class MeshRenderer;

struct ViewVolume {
  Vec4 planes[6];  // (a, b, c, d), inside where a x + b y + c z + d >= 0
  Vec3 eye;
  float reach = 0;  // m

  ViewVolume() = default;
  ViewVolume(const Mat4& viewProj, Vec3 eye, float reach);
  // What the camera's own renders into the window or its texture can draw.
  static ViewVolume Of(const Camera& camera);

  // Whether any of a sphere may be drawn.
  bool Holds(Vec3 centre, float radius) const;
};

// The sphere round what a mesh renderer draws, in world space; false when it draws nothing.
bool DrawnSphere(MeshRenderer& renderer, Vec3& centre, float& radius);

}  // namespace dw
