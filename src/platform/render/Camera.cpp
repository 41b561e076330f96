/*
 * Maps points between the world, the viewport and screen pixels, and passes renders on to the
 * Renderer. The pixel rectangle follows from the target's size and the normalised rect, the aspect
 * from that rectangle unless overridden, and the projection from the aspect. These are worked out
 * at each call, so a moved camera or resized target counts at once. Enabling adds the camera to
 * the Renderer's list, which main searches.
 */
#include "platform/render/Camera.h"

#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"

namespace dw {

int Camera::targetWidth() const {
  if (targetTexture) return targetTexture->width();
  return world().service<Application>().screenWidth;
}
int Camera::targetHeight() const {
  if (targetTexture) return targetTexture->height();
  return world().service<Application>().screenHeight;
}

Rect Camera::pixelRect() const {
  float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
  // The normalised rect is clipped to the target, as viewports are.
  float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
  float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
  // Viewports are whole pixels; rounding the edges also undoes the float error of storing the
  // rectangle as fractions.
  float l = std::round(x0 * w), b = std::round(y0 * h), r = std::round(x1 * w), t = std::round(y1 * h);
  // The size is the difference of the rounded edges, so neighbouring viewports meet without a gap.
  // On a target 1001 wide, two halves get 0 to 501 and 501 to 1001, widths 501 and 500.
  return {l, b, std::max(0.0f, r - l), std::max(0.0f, t - b)};
}

void Camera::SetPixelRect(Rect px) {
  float w = std::max(1, targetWidth()), h = std::max(1, targetHeight());
  rect = {px.x / w, px.y / h, px.width / w, px.height / h};
}

float Camera::aspect() const {
  if (aspectOverride > 0) return aspectOverride;
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
  // The transform's scale is left out, so a scaled object does not stretch the view.
  return Mat4::TRS(transform().position(), transform().rotation(), Vec3::One()).Inverse();
}

Mat4 Camera::Projection(float a) const {
  if (orthographic) {
    float hy = orthographicSize, hx = hy * a;
    return Mat4::Ortho(-hx, hx, -hy, hy, nearClipPlane, farClipPlane);
  }
  return Mat4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Mat4 Camera::projectionMatrix() const { return Projection(aspect()); }

Vec3 Camera::WorldToViewportPoint(Vec3 p) const {
  Vec3 v = worldToCameraMatrix().MultiplyPoint3x4(p);
  Vec4 c = projectionMatrix() * Vec4(v.x, v.y, v.z, 1.0f);
  // Behind the camera w is negative and the divide mirrors the point, as it does in GL; the
  // caller tells by z < 0.
  float w = std::fabs(c.w) > 1e-7f ? c.w : 1e-7f;
  return {(c.x / w + 1) * 0.5f, (c.y / w + 1) * 0.5f, v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 p) const {
  Vec3 vp = WorldToViewportPoint(p);
  Rect r = pixelRect();
  return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

// Undoes WorldToScreenPoint without inverting a matrix: the pixel becomes -1 to 1 across the
// viewport, then an offset at distance s.z. With a 90 degree field of view and s.z 10, the top
// edge lies 10 above the axis.
Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  Rect r = pixelRect();
  float nx = r.width > 0 ? (s.x - r.x) / r.width * 2 - 1 : 0;
  float ny = r.height > 0 ? (s.y - r.y) / r.height * 2 - 1 : 0;
  Vec3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, s.z};
  } else {
    float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    local = {nx * t * aspect() * s.z, ny * t * s.z, s.z};
  }
  return transform().position() + transform().rotation() * local;
}

Ray Camera::ScreenPointToRay(Vec2 s) const {
  Vec3 o = ScreenToWorldPoint({s.x, s.y, nearClipPlane});
  if (orthographic) return {o, transform().forward()};
  // A second point 1 m deeper under the same pixel gives the direction; orthographic rays are
  // parallel and need none.
  Vec3 far = ScreenToWorldPoint({s.x, s.y, nearClipPlane + 1});
  return {o, (far - o).Normalized()};
}

void Camera::Render() { world().service<Renderer>().RenderCamera(*this); }

bool Camera::RenderToCubemap(Cubemap& cube, int faceMask) {
  auto& r = world().service<Renderer>();
  for (int f = 0; f < 6; ++f)
    if (faceMask & (1 << f)) r.RenderCamera(*this, &cube, f);
  return true;
}

Camera* Camera::main(World& world) {
  for (Camera* c : world.service<Renderer>().cameras())
    if (c->isActiveAndEnabled() && c->gameObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::OnEnable() { world().service<Renderer>().Add(this); }
void Camera::OnDisable() {
  // The lookup may give null, and then there is no list to leave.
  if (auto* r = world().findService<Renderer>()) r->Remove(this);
}

DW_COMPONENT(Camera)

}  // namespace dw
