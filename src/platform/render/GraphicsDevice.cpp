/*
 * Holds the state of the one graphics device: whether a context is live, its generation, its name,
 * what the probes found and the draw counters. Attach fills this in and needs a current context
 * with its functions loaded, because it calls GL straight away. The queries afterwards just read
 * the stored results, so they cost no GL call.
 */
#include "platform/render/GraphicsDevice.h"

#include <GL/glew.h>

#include <algorithm>

namespace dw {

namespace {
bool g_available = false;
// The first Attach makes this 1, so an object still holding 0 counts as belonging to no context.
unsigned g_generation = 0;
bool g_halfFloat = true;
bool g_software = false;
std::string g_name = "null";
RenderStats g_stats;
}  // namespace

bool GraphicsDevice::available() { return g_available; }
unsigned GraphicsDevice::generation() { return g_generation; }

void GraphicsDevice::Attach() {
  g_available = true;
  ++g_generation;
  const GLubyte* r = glGetString(GL_RENDERER);
  const GLubyte* v = glGetString(GL_VERSION);
  const std::string renderer = r ? reinterpret_cast<const char*>(r) : "GL";
  g_name = renderer + " / " + (v ? reinterpret_cast<const char*>(v) : "?");
  g_software = false;
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
    if (renderer.find(soft) != std::string::npos) g_software = true;
  // Half-float colour attachments are core in 3.0, but software and mobile drivers may still
  // refuse them as render targets; probe once instead of trusting the version.
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 4, 4, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  // The probe attaches a 4 x 4 half-float texture to a framebuffer, and the completeness check
  // gives the answer. Both objects are then deleted and the default bindings restored.
  g_halfFloat = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The generation stays as it is here; the next Attach raises it, which is what outdates the old GL
// names.
void GraphicsDevice::Detach() {
  g_available = false;
  g_name = "null";
}

int GraphicsDevice::shaderLevel() { return 40; }
bool GraphicsDevice::supportsRenderTextures() { return true; }
bool GraphicsDevice::SupportsRenderTextureFormat(RenderTextureFormat f) {
  return f == RenderTextureFormat::ARGB32 || !g_available || g_halfFloat;
}
std::string GraphicsDevice::deviceName() { return g_name; }
// A wish below 1 is raised to 1: 0 gives 1, and 8 stays 8 on a hardware renderer.
float GraphicsDevice::anisotropyLimit(float wanted) { return g_software ? 1.0f : std::max(1.0f, wanted); }
RenderStats& GraphicsDevice::stats() { return g_stats; }

}  // namespace dw
