#pragma once
// Textures: PNG images, 2D render targets and cube maps. Each keeps what it is on the CPU side
// (size, format, pixels for images) and makes its GL object on first use when a device is
// available; without one it is a plain record that accepts every call.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/GraphicsDevice.h"

namespace dw {

// The largest side of any texture data may ask for: what phone GPUs all take, and 64 MB of
// RGBA at most (16384 a side would be 1 GB for one image).
constexpr int kMaxTextureSide = 4096;

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };

class Texture {
 public:
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  virtual bool isCube() const { return false; }

  std::string name;  // the data path it came from, or what made it
  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Repeat;

  // The GL texture name, made on demand; 0 on the null device.
  unsigned glTexture();

 protected:
  Texture(int w, int h) : width_(w), height_(h) {}
  // Makes the GL object for the current generation (called with it bound).
  virtual void CreateGL() = 0;
  // Frees GL objects of the current generation; names of a dead context are only forgotten.
  virtual void ReleaseGL();
  bool glLive() const;
  void ApplySampler(unsigned target, bool mipmaps);

  int width_, height_;
  unsigned tex_ = 0;
  unsigned generation_ = 0;
};

// An 8-bit RGBA image; rows bottom-up as GL stores them.
class Texture2D : public Texture {
 public:
  Texture2D(int w, int h, Color fill = Color::White());
  // A PNG (or anything stb_image reads). Null with `error` set when it cannot be read.
  static std::shared_ptr<Texture2D> Load(const std::filesystem::path& file, std::string* error = nullptr);
  // 1×1 textures materials fall back on.
  static std::shared_ptr<Texture2D> White();
  static std::shared_ptr<Texture2D> Black();
  static std::shared_ptr<Texture2D> Gray();

  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Without a device (a headless run) a loaded image keeps only its size until something
  // asks for its pixels: nothing will draw it, and most never are read.
  std::vector<uint8_t>& pixels() {
    if (!undecoded_.empty()) Decode();
    return pixels_;
  }
  const std::vector<uint8_t>& pixels() const {
    if (!undecoded_.empty()) Decode();
    return pixels_;
  }
  // Sends changed pixels to the GPU (on next use).
  void Apply() { dirty_ = true; }
  bool mipmaps = true;

  unsigned glTextureUpToDate();

 protected:
  void CreateGL() override;

 private:
  struct Undecoded {};
  Texture2D(int w, int h, Undecoded) : Texture(w, h) {}
  void Decode() const;

  mutable std::vector<uint8_t> pixels_;
  mutable std::filesystem::path undecoded_;  // an image whose pixels are still in its file
  bool dirty_ = true;
  float anisotropy_ = 0;  // what the GL object was last given; 0 before the first upload
};

// A 2D colour target with an optional depth buffer.
class RenderTexture : public Texture {
 public:
  // depthBits: 0, 16 or 24 (24 carries stencil too).
  RenderTexture(int w, int h, int depthBits, RenderTextureFormat format = RenderTextureFormat::Default);
  ~RenderTexture() override;

  RenderTextureFormat format() const { return format_; }
  int depth() const { return depthBits_; }
  // Makes the GPU objects now (they are otherwise made on first use); false on a device that
  // refuses the format.
  bool Create();
  void Release();
  bool IsCreated() const { return glLive(); }
  // The framebuffer drawing into this texture; 0 on the null device.
  unsigned framebuffer();
  // RGBA8 rows bottom-up; empty on the null device.
  std::vector<uint8_t> ReadPixels();

 protected:
  void CreateGL() override;
  void ReleaseGL() override;

 private:
  RenderTextureFormat format_;
  int depthBits_;
  unsigned fbo_ = 0, depthRb_ = 0;
};

// Faces in GL order: +X, -X, +Y, -Y, +Z, -Z.
enum class CubeFace { PositiveX = 0, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

// A cube texture with a framebuffer per face, so a camera can render into any one face.
class Cubemap : public Texture {
 public:
  explicit Cubemap(int size, int depthBits = 24, RenderTextureFormat format = RenderTextureFormat::Default);
  ~Cubemap() override;
  bool isCube() const override { return true; }
  int size() const { return width_; }
  int depth() const { return depthBits_; }
  RenderTextureFormat format() const { return format_; }

  unsigned faceFramebuffer(int face);
  std::vector<uint8_t> ReadFace(int face);
  // Solid colour on every face (the blank cube of a disabled reflection).
  void Fill(Color c);

  // The rotation a camera takes to render a face (Euler degrees); see Camera::RenderToCubemap.
  static Vec3 FaceEuler(int face);

 protected:
  void CreateGL() override;
  void ReleaseGL() override;

 private:
  RenderTextureFormat format_;
  int depthBits_;
  std::array<unsigned, 6> fbo_{};
  unsigned depthRb_ = 0;
};

}  // namespace dw
