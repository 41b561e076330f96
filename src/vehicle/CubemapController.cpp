/*
 * Runs the capture in three stages tied to the component's life: enabling checks the device and
 * builds targets, cameras and materials, each late update sends the next faces through RenderFace,
 * and disabling publishes the blank cubemap and releases everything. The face pipeline shares a
 * few render targets and one encode camera between its steps, so each step overwrites what the
 * last one left and their order matters. The flags on the CubemapFace helper decide what the
 * encode camera draws at each step.
 */
#include "vehicle/CubemapController.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/render/Graphics.h"
#include "platform/render/GraphicsDevice.h"
#include "vehicle/CubemapFace.h"

namespace dw {

DW_COMPONENT(CubemapController)

namespace {

constexpr int kBlurSize = 256;      // px, the blur target
constexpr int kBlurCubeSize = 128;  // px, the blurred cube
// The order is relied on by Create: index 0 is the plain cube, 1 the encoded one, 2 the blurred
// one.
constexpr const char* kGlobals[3] = {"_Cube", "_CubeHDR", "_CubeBlurHDR"};

// A missing shader gives a null material, which is how RenderFace knows to skip the smoothing,
// shadowing or blur pass.
std::shared_ptr<Material> MaterialOf(const std::shared_ptr<Shader>& s) {
  return s ? std::make_shared<Material>(s) : nullptr;
}

}  // namespace

Vec3 CubemapController::FaceRotation(int f) {
  // Faces come in opposite pairs, x, y, then z, so f / 2 is the axis; RenderFace scales its cube
  // by that. An f outside 0..5 is clamped here, but the face bit in RenderFace is not, so callers
  // must pass a valid face.
  static const Vec3 k[6] = {{0, 90, 0}, {0, 270, 0}, {270, 0, 0}, {90, 0, 0}, {0, 0, 0}, {180, 0, 180}};
  return k[Mathf::Clamp(f, 0, 5)];
}

std::string CubemapController::SupportProblem() const {
  // These three are used without a null check later on; the smoothing, blur and shadow shaders may
  // be absent.
  if (!cubeShader || !encodeShader || !quadShader) return "Not all shaders";
  if (GraphicsDevice::shaderLevel() < 30) return "Not supported Shader Model 3.0";
  if (!GraphicsDevice::supportsRenderTextures()) return "Not supported Render Textures";
  if (!GraphicsDevice::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf))
    return "Not supported ARGBHalf(Floating-point) Render Textures";
  return {};
}

void CubemapController::OnEnable() {
  // A failed check leaves created_ false, so a later Free has nothing to undo.
  if (const std::string problem = SupportProblem(); !problem.empty()) {
    Log::Info(problem);
    SetEnabled(false);
    return;
  }
  Create();
}

void CubemapController::Create() {
  aaMat = MaterialOf(antialiasingShader);
  encodeMat = MaterialOf(encodeShader);
  cubeMat = MaterialOf(cubeShader);
  quadMat = MaterialOf(quadShader);
  blurMat = MaterialOf(blurShader);
  shadowMat = MaterialOf(shadowShader);

  rtHdr = std::make_shared<RenderTexture>(cubemapSize, cubemapSize, 24, RenderTextureFormat::ARGBHalf);
  rtEncode = std::make_shared<RenderTexture>(cubemapSize, cubemapSize, 24, RenderTextureFormat::ARGB32);
  rtBlurHdr = std::make_shared<RenderTexture>(kBlurSize, kBlurSize, 0, RenderTextureFormat::ARGBHalf);
  rtBlurEncode = std::make_shared<RenderTexture>(kBlurSize, kBlurSize, 24, RenderTextureFormat::ARGB32);
  rtBlurScratch_ = std::make_shared<RenderTexture>(kBlurSize, kBlurSize, 0, RenderTextureFormat::ARGBHalf);
  cubemapLdr = std::make_shared<Cubemap>(cubemapSize, 24);
  cubemap = std::make_shared<Cubemap>(cubemapSize, 24);
  cubemapBlur = std::make_shared<Cubemap>(kBlurCubeSize, 24);
  for (auto* rt : {rtHdr.get(), rtEncode.get(), rtBlurHdr.get(), rtBlurEncode.get(), rtBlurScratch_.get()}) rt->wrapMode = WrapMode::Clamp;

  const std::string id = std::to_string(gameObject().instanceID());
  GameObject& cap = world().CreateObject("cubemapCamera_" + id);
  cap.transform().SetParent(&transform(), false);
  Camera& c = cap.AddComponent<Camera>();
  // Ninety degrees at aspect 1 covers exactly one cube face, so six such views cover every
  // direction.
  c.fieldOfView = 90;
  c.aspectOverride = 1;
  c.clearFlags = CameraClearFlags::SolidColor;
  c.backgroundColor = Color::Black();
  c.allowHDR = true;
  c.targetTexture = rtHdr;
  // Switched off because RenderFace calls Render itself, once per face.
  c.SetEnabled(false);
  cubemapCamera = Ref<Camera>(&c);

  GameObject& enc = world().CreateObject("cubemapCameraRgbm_" + id);
  enc.SetLayer(gameObject().layer());
  enc.transform().SetParent(&transform(), false);
  Camera& e = enc.AddComponent<Camera>();
  // Restricted to this object's layer, which CubemapFace::Create also gives to the small cube.
  e.cullingMask = 1 << gameObject().layer();
  e.clearFlags = CameraClearFlags::Nothing;
  // Matches the small cube's distance and size, so its near side just fills the view; change one
  // and the others must follow.
  e.fieldOfView = 45;
  e.aspectOverride = 1;
  e.renderingPath = 1;  // vertex lit: kept for scene data, every camera renders forward
  e.targetTexture = rtEncode;
  e.SetEnabled(false);
  cubemapCameraEncode = Ref<Camera>(&e);
  CubemapFace& face = enc.AddComponent<CubemapFace>();
  // Both materials must be set before Create, which hands matCube to the cube's renderer.
  face.matCube = cubeMat;
  face.matQuad = quadMat;
  face.Create();
  cubemapFace = Ref<CubemapFace>(&face);

  Graphics::SetGlobalTexture(kGlobals[0], cubemapLdr);
  Graphics::SetGlobalTexture(kGlobals[1], cubemap);
  Graphics::SetGlobalTexture(kGlobals[2], cubemapBlur);
  // The small cube shows the encoded cubemap, so the blur step works from faces already written
  // there.
  cubeMat->SetTexture("_CubeStatic", cubemap);
  created_ = true;
}

void CubemapController::PublishBlank() {
  for (const char* g : kGlobals) Graphics::SetGlobalTexture(g, blankCubemap);
}

void CubemapController::OnDisable() {
  // The globals are moved to the blank cubemap before Free lets go of the capture cubes.
  PublishBlank();
  Free();
}

void CubemapController::Free() {
  // Makes a repeated call, or one after a failed support check, do nothing.
  if (!created_) return;
  created_ = false;
  if (Camera* c = cubemapCamera.get()) world().Destroy(c->gameObject());
  if (Camera* c = cubemapCameraEncode.get()) world().Destroy(c->gameObject());  // takes the cube with it
  cubemapCamera = nullptr;
  cubemapCameraEncode = nullptr;
  cubemapFace = nullptr;
  rtHdr = rtEncode = rtBlurHdr = rtBlurEncode = rtBlurScratch_ = nullptr;
  cubemapLdr = cubemap = cubemapBlur = nullptr;
  aaMat = encodeMat = cubeMat = quadMat = blurMat = shadowMat = nullptr;
}

void CubemapController::LateUpdate() {
  // Worked out every frame, so a changed colorSpace takes effect at once; -1 and 0 both give pass
  // 0.
  encodeMatPass = colorSpace == 1 ? 1 : 0;
  // The enum's number is the face count: Medium renders 2 a frame, starting 1 and 2, then 3 and 4,
  // then 5 and 0, so the whole cube is renewed every three frames.
  const int perFrame = static_cast<int>(refreshRate);
  if (stopUpdate || perFrame < 1) return;
  for (int i = 0; i < perFrame; ++i) {
    RenderFace(faceToRender);
    faceToRender = (faceToRender + 1) % 6;
  }
}

void CubemapController::RenderFace(int f) {
  Camera* cap = cubemapCamera.get();
  Camera* enc = cubemapCameraEncode.get();
  CubemapFace* face = cubemapFace.get();
  // The references are empty before Create and after Free, so a call at those times does nothing.
  if (!cap || !enc || !face) return;
  const Vec3 rot = FaceRotation(f);

  // Copied for each face, so changes to the public settings show from the next face on.
  cap->nearClipPlane = nearClip;
  cap->farClipPlane = farClip;
  cap->cullingMask = cullingMask;
  cap->renderingPath = renderingPath;
  // A world rotation, not a local one: the faces stay aligned with the world's axes while the
  // object turns.
  cap->transform().SetRotation(Quat::Euler(rot));
  cap->targetTexture = rtHdr;
  cap->Render();

  // Both passes rewrite rtHdr before anything is copied from it, so all three cubes receive their
  // result.
  if (aaMat) Graphics::Blit(rtHdr.get(), rtHdr.get(), aaMat.get());
  if (f == 3 && shadowed && shadowMat) Graphics::Blit(rtHdr.get(), rtHdr.get(), shadowMat.get());

  if (Transform* cube = face->cube.get()) {
    cube->SetLocalRotation(Quat::Euler(rot + Vec3{0, 0, 180}));
    Vec3 s = Vec3::One();
    s[f / 2] = 2;  // x for faces 0 and 1, y for 2 and 3, z for 4 and 5
    cube->SetLocalScale(s);
  }

  // One bit per face: f = 3 gives 8, and the other five faces keep their contents.
  const int faceBit = 1 << f;
  face->renderQuad = true;
  quadMat->SetTexture("_MainTex", rtHdr);
  // The camera's post-render hook draws the quad while renderQuad is on, so the texture and the
  // flag must be set before this call.
  enc->RenderToCubemap(*cubemapLdr, faceBit);
  face->renderQuad = false;

  Graphics::Blit(rtHdr.get(), rtEncode.get(), encodeMat.get(), encodeMatPass);
  face->renderQuad = true;
  quadMat->SetTexture("_MainTex", rtEncode);
  enc->RenderToCubemap(*cubemap, faceBit);
  face->renderQuad = false;

  // Has to follow the write to the encoded cube, since the small cube samples it. renderQuad is
  // off here, or the quad would be drawn over the cube.
  enc->targetTexture = rtBlurHdr;
  face->ShowCube(true);
  enc->Render();
  face->ShowCube(false);

  if (blurMat) {
    // The blur step is 1.66 texels as a fraction of the width: 1.66 / 256 is about 0.0065.
    blurMat->SetFloat("blurSize", 1.66f / static_cast<float>(rtBlurHdr->width()));
    // In place, twice across and down: across into the scratch target and down back, which is
    // what a blit onto its own source does, without a copy per pass.
    for (int k = 0; k < 2; ++k) {
      Graphics::Blit(rtBlurHdr.get(), rtBlurScratch_.get(), blurMat.get(), 0);
      Graphics::Blit(rtBlurScratch_.get(), rtBlurHdr.get(), blurMat.get(), 1);
    }
  }

  // Also runs without a blur material; the blurred cube then holds the resampled face, unblurred.
  Graphics::Blit(rtBlurHdr.get(), rtBlurEncode.get(), encodeMat.get(), encodeMatPass);
  quadMat->SetTexture("_MainTex", rtBlurEncode);
  // Can stay set afterwards, because the hook reads it only while renderBlurQuad is on.
  face->offset = 0.405f;
  face->renderBlurQuad = true;
  face->renderQuad = true;
  enc->RenderToCubemap(*cubemapBlur, faceBit);
  face->renderBlurQuad = false;
  face->renderQuad = false;
}

}  // namespace dw
