#pragma once
// Drawing outside the camera loop: global shader textures, blits of a texture through a
// material pass, and the immediate orthographic quad that post passes draw with. All of it
// accepts every call on the null device and draws nothing.
//
// The global shader textures are one per process, as the GL state they feed is: the one world
// a game process runs sets them; tests that set them clear them (ClearGlobals).
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

namespace dw {

class Graphics {
 public:
  // Textures every material sees under this name when it does not set the property itself
  // ("_Cube", "_CubeHDR", "_CubeBlurHDR" of the reflection capture).
  static void SetGlobalTexture(const std::string& name, std::shared_ptr<Texture> texture);
  static std::shared_ptr<Texture> GetGlobalTexture(const std::string& name);
  static void ClearGlobals();

  // Draws `source` into `dest` (null: the window) through `mat` (null: a plain copy), pass
  // `pass`, with the source as the material's "_MainTex". source == dest works (through a
  // scratch copy: GL cannot read and write one texture in a draw).
  static void Blit(Texture* source, RenderTexture* dest, Material* mat = nullptr, int pass = 0);

  // One quad in the orthographic space (0, 0)-(1, 1) of the current target, corners and
  // texture coordinates in the order given, drawn with the material's pass. Inside a cube face
  // render the quad is flipped like the scene, so a 2D image lands the right way up in the face.
  static void DrawOrthoQuad(Material& mat, int pass, const Vec2 corners[4], const Vec2 uvs[4], Color color = Color::White());

  // The target cameras and blits render into now (framebuffer, size, flip), kept by the
  // renderer; 0 framebuffer is the window.
  struct Target {
    unsigned framebuffer = 0;
    int width = 0, height = 0;
    bool flipY = false;
  };
  static Target& currentTarget();
  static void BindTarget(const Target& t);
};

}  // namespace dw
