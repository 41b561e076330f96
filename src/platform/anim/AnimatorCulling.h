#pragma once
// Writes the poses of the animators set to "CullUpdateTransforms" in the frames where a camera
// can draw them: just before the renderer, once every camera rig has moved for the frame, each
// such figure whose whole reach lies in none of the enabled cameras' views (frustum and draw
// distance) keeps the limbs it had. Renders made on request (reflection cubes) are not
// counted.
#include <vector>

#include "platform/core/WorldSystem.h"
#include "platform/render/ViewVolume.h"

namespace dw {

class Animator;
class World;

class AnimatorCulling : public WorldSystem {
 public:
  explicit AnimatorCulling(World& world) : world_(world) {}
  int order() const override { return -1; }  // the renderer's is 0
  void Render() override;

  // An animator joins at its first update in that mode and leaves when it is switched off.
  void Add(Animator& a);
  void Remove(Animator& a);

 private:
  World& world_;
  std::vector<Animator*> animators_;
  std::vector<ViewVolume> views_;  // kept between frames
};

}  // namespace dw
