#pragma once
// The reflection capture's helper on its encode camera: after the camera has rendered, it
// draws one full-screen quad (the captured face, copied into a cube face), and it owns the
// small textured cube the blur pass looks at.
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"

namespace dw {

class MeshRenderer;
class Transform;

class CubemapFace : public Behaviour, public CameraHook {
 public:
  std::shared_ptr<Material> matCube, matQuad;
  bool renderQuad = false;
  bool renderBlurQuad = false;
  Ref<Transform> cube;
  float offset = 0;  // inset of the blurred quad's texture coordinates

  // Makes the cube, a child of this object at (0, 0, 2.207), edge 1, drawn with matCube.
  void Create();
  // The cube is drawn only while the blur pass looks at it: no other camera sees it.
  void ShowCube(bool on);

  void OnPostRender(Camera& cam) override;

 private:
  Ref<MeshRenderer> cubeRenderer_;
};

}  // namespace dw
