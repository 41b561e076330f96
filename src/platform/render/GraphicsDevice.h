#pragma once
// The graphics device as the rest of the engine sees it: whether a GL 3.3 context is live, what
// it supports, and the per-frame counters the benchmarks read.
//
// Without a context (headless runs, unit tests) the device is the null backend: every render
// object accepts every call, keeps its CPU-side state and draws nothing. The null backend
// answers the capability queries as the GL 3.3 baseline does, so game code takes the same path
// headless as it does on screen (a feature check that passes on every real target must not
// fail in a test run).
//
// One per process, like the GL context it stands for: the counters add up every draw of the
// device, whichever world made it (a world's own share of a frame is Renderer::lastFrame()).
// Tests that read them start from zero (stats().Reset()).
#include <cstdint>
#include <string>

namespace dw {

enum class RenderTextureFormat { ARGB32, ARGBHalf, Default = ARGB32 };

struct RenderStats {
  long drawCalls = 0;
  long triangles = 0;
  long bufferUploads = 0;  // vertex or index streams sent to the GPU
  long cameraRenders = 0;
  void Reset() { *this = {}; }
};

class GraphicsDevice {
 public:
  // True while a GL context made by the host is current and its functions are loaded.
  static bool available();
  // Bumped each time a context comes up. GL names made under an older generation belong to a
  // context that is gone: objects drop them and make new ones instead of deleting them.
  static unsigned generation();
  // The host calls these around the life of its context (after GLEW is loaded / before the
  // context is destroyed).
  static void Attach();
  static void Detach();

  // Shader model level in the DirectX numbering games use for feature checks: 30 is shader
  // model 3.0; a GL 3.3 core context is 40.
  static int shaderLevel();
  static bool supportsRenderTextures();
  static bool SupportsRenderTextureFormat(RenderTextureFormat format);
  static std::string deviceName();  // "null" without a context
  // The most anisotropic filtering worth asking for: the quality level's, except on a software
  // rasterizer (Mesa's llvmpipe and softpipe, SwiftShader), whose anisotropic sampler costs so
  // much per pixel that one grazing-angle floor took seconds a frame; there it is 1 (off).
  static float anisotropyLimit(float wanted);

  static RenderStats& stats();
};

}  // namespace dw
