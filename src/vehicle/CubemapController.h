#pragma once
// Captures the surroundings of its object into reflection cubemaps, a few faces per frame, and
// publishes them as global shader textures: "_Cube" (the faces as rendered), "_CubeHDR" (the
// faces RGBM-encoded) and "_CubeBlurHDR" (a blurred, encoded 128 cube for rough reflections).
// Disabled, or on a device that cannot run it, it publishes the blank cubemap instead.
//
// Per face: the capture camera renders the face into a half-float target; optional smoothing
// and, on the downward face, shadowing passes run on it; the encode camera copies it into the
// face of the plain cube and, through the encoding pass, of the encoded cube; it then looks at
// a small cube textured with the encoded cube (filling its view with that face) into the blur
// target, which is blurred twice across and down, encoded, and copied into the blurred cube.
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/RenderCodecs.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace dw {

class CubemapFace;

// Faces rendered per frame.
enum class RefreshRate { Slow = 1, Medium = 2, Fast = 4, VeryFast = 6 };

class CubemapController : public Behaviour {
 public:
  bool stopUpdate = false;
  int cubemapSize = 256;  // px, edge of the capture targets and the two sharp cubes
  RefreshRate refreshRate = RefreshRate::Medium;
  float farClip = 100, nearClip = 0.1f;  // m
  int renderingPath = 0;
  int colorSpace = -1;   // -1 uninitialised, 0 gamma, 1 linear: picks the encoding pass
  int cullingMask = -1;  // what the capture camera sees
  bool shadowed = false;
  std::shared_ptr<Cubemap> blankCubemap;
  std::shared_ptr<Shader> antialiasingShader;
  std::shared_ptr<Shader> encodeShader, cubeShader, quadShader, blurShader, shadowShader;

  // ---- working state (read by tests and the benchmark) ----
  int faceToRender = 1;
  int encodeMatPass = 0;
  std::shared_ptr<RenderTexture> rtHdr, rtEncode, rtBlurHdr, rtBlurEncode;
  std::shared_ptr<Cubemap> cubemapLdr, cubemap, cubemapBlur;
  std::shared_ptr<Material> aaMat, encodeMat, cubeMat, quadMat, blurMat, shadowMat;
  Ref<Camera> cubemapCamera, cubemapCameraEncode;
  Ref<CubemapFace> cubemapFace;

  // The support checks in order; the first failure's message, or empty when all pass.
  std::string SupportProblem() const;
  // One face through the whole pipeline (0..5).
  void RenderFace(int f);
  // The Euler angles (degrees) the capture camera takes for a face.
  static Vec3 FaceRotation(int f);

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  static void Reflect(auto& t) {
    t.field("stopUpdate", &CubemapController::stopUpdate)
        .field("cubemapSize", &CubemapController::cubemapSize)
        .field("refreshRate", &CubemapController::refreshRate)
        .field("farClip", &CubemapController::farClip)
        .field("nearClip", &CubemapController::nearClip)
        .field("renderingPath", &CubemapController::renderingPath)
        .field("colorSpace", &CubemapController::colorSpace)
        .field("cullingMask", &CubemapController::cullingMask)
        .field("shadowed", &CubemapController::shadowed)
        .field("blankCubemap", &CubemapController::blankCubemap)
        .field("antialiasingShader", &CubemapController::antialiasingShader)
        .field("encodeShader", &CubemapController::encodeShader)
        .field("cubeShader", &CubemapController::cubeShader)
        .field("quadShader", &CubemapController::quadShader)
        .field("blurShader", &CubemapController::blurShader)
        .field("shadowShader", &CubemapController::shadowShader);
  }

 private:
  void Create();
  void Free();
  void PublishBlank();
  bool created_ = false;
  std::shared_ptr<RenderTexture> rtBlurScratch_;  // the blur's other half
};

}  // namespace dw
