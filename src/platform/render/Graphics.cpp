/*
 * Keeps the process-wide texture table and the current render target, and draws the quad that
 * image passes use. BindTarget records a target in g_target before it touches GL, and
 * DrawOrthoQuad reads g_target to choose its projection, so the target has to be bound first. Blit
 * builds on both: it binds the destination, lends the source to the material, draws one full quad,
 * then puts the material's texture and the previous target back.
 */
#include "platform/render/Graphics.h"

#include <GL/glew.h>

#include <unordered_map>

namespace dw {

namespace {
std::unordered_map<std::string, std::shared_ptr<Texture>>& Globals() {
  static std::unordered_map<std::string, std::shared_ptr<Texture>> g;
  return g;
}

// The quad's own vertex array: position, uv and colour streams in one small dynamic buffer.
struct QuadBuffers {
  // The stored generation ties the GL names to one context. When a new context comes up, Ensure
  // makes fresh ones and forgets the old without deleting them.
  unsigned vao = 0, vbo = 0, generation = 0;
  void Ensure() {
    if (vao && generation == GraphicsDevice::generation()) return;
    generation = GraphicsDevice::generation();
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Nine floats a corner: position at float 0, uv at float 3, colour at float 5. The stride is
    // 36 bytes, and four corners take 144.
    glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 9 * 4, nullptr, GL_DYNAMIC_DRAW);
    const GLsizei stride = sizeof(float) * 9;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(sizeof(float) * 3));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(sizeof(float) * 5));
    // The quad has no normal stream, so location 1 reads the constant that DrawOrthoQuad sets.
    glDisableVertexAttribArray(1);
  }
} g_quad;

Graphics::Target g_target;

std::shared_ptr<Material>& BlitMaterial() {
  static std::shared_ptr<Material> m;
  if (!m) m = std::make_shared<Material>(Shader::Find("blit"));
  return m;
}

// A location below zero means the program has no such uniform in use, so the upload is skipped.
void SetMat(int loc, const Mat4& m) {
  if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]);
}
}  // namespace

void Graphics::SetGlobalTexture(const std::string& name, std::shared_ptr<Texture> texture) { Globals()[name] = std::move(texture); }

std::shared_ptr<Texture> Graphics::GetGlobalTexture(const std::string& name) {
  auto& g = Globals();
  auto it = g.find(name);
  return it == g.end() ? nullptr : it->second;
}

void Graphics::ClearGlobals() { Globals().clear(); }

Graphics::Target& Graphics::currentTarget() { return g_target; }

void Graphics::BindTarget(const Target& t) {
  // Recorded even without a context, so currentTarget() gives the same answer headless.
  g_target = t;
  if (!GraphicsDevice::available()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glViewport(0, 0, t.width, t.height);
  // A vertical flip mirrors the image, which turns clockwise triangles counter-clockwise.
  glFrontFace(t.flipY ? GL_CCW : GL_CW);
}

void Graphics::DrawOrthoQuad(Material& mat, int pass, const Vec2 corners[4], const Vec2 uvs[4], Color color) {
  if (!GraphicsDevice::available()) return;
  Shader::Pass* p = mat.SetPass(pass);
  if (!p) return;
  // Post passes cover what is there: no culling, no depth.
  glDisable(GL_CULL_FACE);
  // These override the depth and cull state that SetPass took from the shader, so they must come
  // after it.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  float v[36];
  for (int i = 0; i < 4; ++i) {
    float* o = v + i * 9;
    o[0] = corners[i].x, o[1] = corners[i].y, o[2] = 0;
    o[3] = uvs[i].x, o[4] = uvs[i].y;
    o[5] = color.r, o[6] = color.g, o[7] = color.b, o[8] = color.a;
  }
  g_quad.Ensure();
  glBindVertexArray(g_quad.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g_quad.vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
  // Swapping bottom and top sends y = 0 to the other edge, which matches the mirrored scene in a
  // flipped target.
  Mat4 proj = g_target.flipY ? Mat4::Ortho(0, 1, 1, 0, -1, 1) : Mat4::Ortho(0, 1, 0, 1, -1, 1);
  SetMat(p->builtin[Shader::kModel], Mat4::Identity());
  SetMat(p->builtin[Shader::kView], Mat4::Identity());
  SetMat(p->builtin[Shader::kProj], proj);
  p->cameraStamp = 0;  // the camera uniforms were overwritten
  // A constant attribute is context state that another draw may have changed, so it is set again
  // for each quad.
  glVertexAttrib4f(1, 0, 0, -1, 0);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  ++GraphicsDevice::stats().drawCalls;
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* mat, int pass) {
  if (!GraphicsDevice::available()) return;
  if (!mat) mat = BlitMaterial().get();
  if (source && source == dest) {
    // Reading and writing one texture in a draw is undefined: go through a scratch copy.
    RenderTexture scratch(dest->width(), dest->height(), 0, dest->format());
    // The null material selects the plain copy. Neither nested call has the same source and
    // destination, so the recursion stops after one level.
    Blit(source, &scratch, nullptr, 0);
    Blit(&scratch, dest, mat, pass);
    return;
  }
  Target keep = g_target;
  GLint prevFb = 0;
  // The framebuffer actually bound may not be the one g_target records, so both are saved and
  // restored separately.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFb);
  Target t;
  if (dest) {
    t = {dest->framebuffer(), dest->width(), dest->height(), false};
  } else {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The window's size comes from the kept target if that is the window and has a size, otherwise
    // from the current viewport. A kept {0, 1280, 720} gives 1280 x 720; a kept framebuffer 5
    // gives the viewport's width and height.
    t = {0, keep.framebuffer == 0 && keep.width > 0 ? keep.width : vp[2], keep.framebuffer == 0 && keep.height > 0 ? keep.height : vp[3], false};
  }
  BindTarget(t);
  glDisable(GL_SCISSOR_TEST);
  // The caller owns `source` for the length of this call; the material only borrows it.
  std::shared_ptr<Texture> previous = mat->GetTexture("_MainTex");
  // Aliasing an empty shared_ptr gives a pointer that owns nothing and never deletes the source.
  // It must be off the material again before this call returns, because the source may not outlive
  // it.
  if (source) mat->SetTexture("_MainTex", std::shared_ptr<Texture>(std::shared_ptr<Texture>{}, source));
  // One array serves as corners and uvs, so each point of the source lands at the same relative
  // point of the target.
  static const Vec2 c[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  DrawOrthoQuad(*mat, pass, c, c);
  if (source) mat->SetTexture("_MainTex", previous);
  g_target = keep;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFb));
  // A width of zero means no target was recorded yet, so there is no viewport to go back to.
  if (keep.width > 0) {
    glViewport(0, 0, keep.width, keep.height);
    glFrontFace(keep.flipY ? GL_CCW : GL_CW);
  }
}

}  // namespace dw
