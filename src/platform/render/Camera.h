#pragma once
// A camera: what part of the world it sees (pose from its transform, field of view, clip
// planes), where it draws (a normalised viewport rectangle of its target, the window or a
// render texture), in which order (depth, lowest first) and how it clears.
//
// View space is left-handed like the world: x right, y up, the camera looks down +z.
// Screen points are pixels of the target with (0, 0) at the bottom-left corner; their z is the
// distance in front of the camera along its forward axis.
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/render/Ray.h"
#include "platform/render/RenderCodecs.h"
#include "platform/render/Texture.h"

namespace dw {

class Camera;

// Components on a camera's object that take part in its renders (post passes, quads drawn
// over the image) derive from this as well as from Behaviour.
class CameraHook {
 public:
  virtual ~CameraHook() = default;
  virtual void OnPreRender(Camera&) {}
  virtual void OnPostRender(Camera&) {}
};

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
 public:
  float fieldOfView = 60;     // degrees, vertical
  float nearClipPlane = 0.3f; // m
  float farClipPlane = 1000;  // m
  Rect rect{0, 0, 1, 1};      // viewport as fractions of the target
  float depth = 0;            // draw order among cameras, lowest first
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height in m
  int cullingMask = -1;        // bit per layer
  float aspectOverride = 0;    // width / height; 0 follows the viewport
  int renderingPath = 0;       // kept for scene data; every camera renders forward
  bool allowHDR = false;
  std::shared_ptr<RenderTexture> targetTexture;

  static void Reflect(auto& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("rect", &Camera::rect)
        .field("depth", &Camera::depth)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("cullingMask", &Camera::cullingMask)
        .field("aspect", &Camera::aspectOverride)
        .field("renderingPath", &Camera::renderingPath)
        .field("allowHDR", &Camera::allowHDR)
        .field("targetTexture", &Camera::targetTexture);
  }

  // Size of what the camera draws into: its target texture, else the screen.
  int targetWidth() const;
  int targetHeight() const;
  // The viewport in target pixels, and setting it (stored as the normalised rect, so it
  // follows window resizes like Unity's pixelRect does).
  Rect pixelRect() const;
  void SetPixelRect(Rect px);
  float aspect() const;

  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;

  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  // screen.z is the distance in front of the camera.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Ray ScreenPointToRay(Vec2 screen) const;

  // Renders now into the target, whether or not the camera is enabled (a disabled camera is
  // left out of the frame's automatic renders but still renders on request).
  void Render();
  // Renders the faces in faceMask (bit f = face f, +X -X +Y -Y +Z -Z) from the camera's
  // position with a 90° square view per face; false on a device that cannot.
  bool RenderToCubemap(Cubemap& cube, int faceMask = 63);

  // The first enabled camera tagged "MainCamera", else null.
  static Camera* main(World& world);

  void OnEnable() override;
  void OnDisable() override;

 private:
  Mat4 Projection(float aspect) const;
};

}  // namespace dw
