/*
 * Keeps images, render targets and cube maps as plain CPU-side records and builds their GL objects
 * when they are first asked for. Requests pass through glTexture, which calls the subclass's
 * CreateGL when there is no name yet or the name belongs to an earlier device generation. For an
 * image that step makes only the name, and glTextureUpToDate sends the pixels while the dirty flag
 * is set. Render targets and cubes also get framebuffers, and read-backs and fills bind those and
 * then restore the previous binding. Releasing deletes GL names only while they are live, then
 * zeroes them.
 */
#include "platform/render/Texture.h"

#include <GL/glew.h>
#include <stb_image.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/render/QualitySettings.h"

namespace dw {

namespace {
// Clamping first makes out-of-range colours saturate instead of wrapping in the cast. 0.5 becomes
// 127.5 and rounds to 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }

// Reads whatever framebuffer is bound, so the caller binds its own first. The result is w * h * 4
// bytes with no row padding.
void ReadBound(int w, int h, std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
}

// Restores the framebuffer binding a read-back borrowed.
struct FramebufferScope {
  GLint prev = 0;
  // The binding is recorded on construction, so the scope must be declared before the code binds
  // its own framebuffer.
  FramebufferScope() { glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev); }
  ~FramebufferScope() { glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev)); }
};
}  // namespace

// ---- Texture ------------------------------------------------------------------------------------

Texture::~Texture() { ReleaseGL(); }

// A nonzero name is not enough: after a device restart the old number means nothing in the new
// context.
bool Texture::glLive() const { return tex_ != 0 && generation_ == GraphicsDevice::generation() && GraphicsDevice::available(); }

unsigned Texture::glTexture() {
  if (!GraphicsDevice::available()) return 0;
  if (!glLive()) {
    // A stale name is dropped without deleting it, because the same number may belong to another
    // object in the current context.
    tex_ = 0;
    generation_ = GraphicsDevice::generation();
    CreateGL();
  }
  return tex_;
}

void Texture::ReleaseGL() {
  // Deletes only a name of the current generation. Zeroing it afterwards makes a second release
  // harmless, which matters because derived destructors release before the base one does.
  if (glLive()) glDeleteTextures(1, &tex_);
  tex_ = 0;
}

void Texture::ApplySampler(unsigned target, bool mips) {
  // Repeat applies to 2D textures only; a cube map is clamped whatever its wrapMode says.
  GLint wrap = wrapMode == WrapMode::Repeat && target == GL_TEXTURE_2D ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  GLint mag = filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  GLint min = mag;
  // A mipmap filter is chosen only when levels exist. GL treats a texture with a mipmap filter but
  // missing levels as incomplete, and it would not sample properly.
  if (mips) min = filterMode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                  : filterMode == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                       : GL_NEAREST_MIPMAP_NEAREST;
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
}

// ---- Texture2D ----------------------------------------------------------------------------------

Texture2D::Texture2D(int w, int h, Color fill) : Texture(std::max(1, w), std::max(1, h)) {
  pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
  const uint8_t c[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
  // Four bytes a pixel, so the fill walks the buffer in steps of 4.
  for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], c, 4);
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::filesystem::path& file, std::string* error) {
  int w = 0, h = 0, n = 0;
  // The size is read from the header before any pixel is decoded.
  const bool header = stbi_info(file.string().c_str(), &w, &h, &n) != 0;
  if (header && (w > kMaxTextureSide || h > kMaxTextureSide)) {
    if (error)
      *error = "the image is " + std::to_string(w) + "x" + std::to_string(h) + "; a texture may be at most " +
               std::to_string(kMaxTextureSide) + " pixels a side";
    return nullptr;
  }
  // With no device only the header is needed: the size is recorded and the path kept, and pixels()
  // decodes the file if somebody asks.
  if (!GraphicsDevice::available()) {
    if (!header) {
      if (error) *error = std::string("cannot read image (") + stbi_failure_reason() + ")";
      return nullptr;
    }
    // This constructor is private, so make_shared cannot reach it. It leaves pixels_ empty, unlike
    // the public one, which fills it.
    auto t = std::shared_ptr<Texture2D>(new Texture2D(w, h, Undecoded{}));
    t->undecoded_ = file;
    t->name = file.filename().string();
    return t;
  }
  // Images are stored top row first; GL wants the bottom row first.
  stbi_set_flip_vertically_on_load(1);
  // The final 4 forces RGBA output whatever channel count the file has, which is what the copy
  // below relies on.
  stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
  if (!data) {
    if (error) *error = std::string("cannot read image (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  auto t = std::make_shared<Texture2D>(w, h);
  std::memcpy(t->pixels_.data(), data, t->pixels_.size());
  stbi_image_free(data);
  t->name = file.filename().string();
  return t;
}

// Runs from the const pixels() as well, which is why pixels_ and undecoded_ are mutable.
void Texture2D::Decode() const {
  const std::filesystem::path file = std::move(undecoded_);
  // A moved-from path has no guaranteed value, so it is cleared explicitly. An empty path tells
  // pixels() that decoding is done, so a failed read is not tried again.
  undecoded_.clear();
  int w = 0, h = 0, n = 0;
  stbi_set_flip_vertically_on_load(1);
  stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
  // The buffer gets its full size in opaque white before the result is checked, so callers can
  // index it by width_ and height_ even when the read fails.
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
  if (!data) {
    // Its header read when it loaded; a body that does not is shown white, as a missing
    // texture is.
    Log::Error(file.string() + ": cannot read image (" + stbi_failure_reason() + ")");
    return;
  }
  // The file may have changed since its header was read. If the size no longer matches, the image
  // stays white rather than overrunning the buffer.
  if (w == width_ && h == height_) std::memcpy(pixels_.data(), data, pixels_.size());
  stbi_image_free(data);
}

std::shared_ptr<Texture2D> Texture2D::White() {
  // One instance is shared by all callers, so changing its pixels or filter changes it for
  // everyone.
  static auto t = [] { auto x = std::make_shared<Texture2D>(1, 1, Color::White()); x->name = "white"; return x; }();
  return t;
}
std::shared_ptr<Texture2D> Texture2D::Black() {
  static auto t = [] { auto x = std::make_shared<Texture2D>(1, 1, Color::Black()); x->name = "black"; return x; }();
  return t;
}
std::shared_ptr<Texture2D> Texture2D::Gray() {
  static auto t = [] { auto x = std::make_shared<Texture2D>(1, 1, Color(0.5f, 0.5f, 0.5f, 1)); x->name = "gray"; return x; }();
  return t;
}

// Coordinates outside the image are clamped to the nearest edge pixel, whereas SetPixel ignores
// them.
Color Texture2D::GetPixel(int x, int y) const {
  x = Mathf::Clamp(x, 0, width_ - 1);
  y = Mathf::Clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels()[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Changes the CPU copy only; call Apply after a batch of edits to have them uploaded.
void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Rows are packed from the bottom: in an image 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) *
  // 4 = 36.
  uint8_t* p = &pixels()[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
}

void Texture2D::CreateGL() {
  glGenTextures(1, &tex_);
  // A new GL name has no storage, so the pixels must be sent again even if they have not changed
  // since the last device.
  dirty_ = true;
}

unsigned Texture2D::glTextureUpToDate() {
  unsigned t = glTexture();
  if (t && dirty_) {
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels().data());
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    // Filter and wrap settings reach GL only along with an upload, so a later change to them needs
    // Apply too.
    ApplySampler(GL_TEXTURE_2D, mipmaps);
    dirty_ = false;
    // Forgets the last value so that the check below sets anisotropy again after an upload.
    anisotropy_ = 0;
    ++GraphicsDevice::stats().bufferUploads;
  }
  // The quality level may change between frames; its filtering reaches textures already made.
  const float aniso = mipmaps ? GraphicsDevice::anisotropyLimit(QualitySettings::current().anisotropy) : 1.0f;
  if (t && aniso != anisotropy_ && GLEW_EXT_texture_filter_anisotropic) {
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
    anisotropy_ = aniso;
  }
  return t;
}

// ---- RenderTexture ------------------------------------------------------------------------------

RenderTexture::RenderTexture(int w, int h, int depthBits, RenderTextureFormat format)
    : Texture(std::max(1, w), std::max(1, h)), format_(format), depthBits_(depthBits) {
  wrapMode = WrapMode::Clamp;
}

// By the time the base destructor runs, its virtual call reaches only Texture's version, so the
// framebuffer and depth buffer have to be freed here.
RenderTexture::~RenderTexture() { ReleaseGL(); }

bool RenderTexture::Create() {
  // The null device counts as success, so headless callers need no special case.
  if (!GraphicsDevice::available()) return true;
  if (!GraphicsDevice::SupportsRenderTextureFormat(format_)) return false;
  return glTexture() != 0 && fbo_ != 0;
}

void RenderTexture::Release() { ReleaseGL(); }

namespace {
void MakeDepth(unsigned& rb, int bits, int w, int h) {
  // With no depth wanted, rb stays 0, which AttachDepth and the release code read as no depth
  // buffer.
  if (bits <= 0) return;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, bits > 16 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}
void AttachDepth(unsigned rb, int bits) {
  // The threshold must match MakeDepth: above 16 bits the storage is packed depth and stencil and
  // takes the combined attachment point.
  if (rb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, bits > 16 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
}
void ColorStorage(GLenum target, RenderTextureFormat f, int w, int h) {
  if (f == RenderTextureFormat::ARGBHalf)
    glTexImage2D(target, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  else
    glTexImage2D(target, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}
}  // namespace

void RenderTexture::CreateGL() {
  fbo_ = depthRb_ = 0;
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  ColorStorage(GL_TEXTURE_2D, format_, width_, height_);
  ApplySampler(GL_TEXTURE_2D, false);
  MakeDepth(depthRb_, depthBits_, width_, height_);
  // A target may be made in the middle of rendering, so the caller's framebuffer is put back on
  // return.
  FramebufferScope keep;
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  AttachDepth(depthRb_, depthBits_);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | (depthRb_ ? GL_DEPTH_BUFFER_BIT : 0));
}

void RenderTexture::ReleaseGL() {
  // Must come before the base release, which zeroes tex_ and so makes glLive false.
  if (glLive()) {
    glDeleteFramebuffers(1, &fbo_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
  }
  fbo_ = depthRb_ = 0;
  Texture::ReleaseGL();
}

unsigned RenderTexture::framebuffer() {
  // Called for its effect: it builds the framebuffer along with the texture if they are missing or
  // stale.
  glTexture();
  return glLive() ? fbo_ : 0;
}

std::vector<uint8_t> RenderTexture::ReadPixels() {
  std::vector<uint8_t> out;
  if (!framebuffer()) return out;
  FramebufferScope keep;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  ReadBound(width_, height_, out);
  return out;
}

// ---- Cubemap ------------------------------------------------------------------------------------

Cubemap::Cubemap(int size, int depthBits, RenderTextureFormat format)
    : Texture(std::max(1, size), std::max(1, size)), format_(format), depthBits_(depthBits) {
  wrapMode = WrapMode::Clamp;
}

Cubemap::~Cubemap() { ReleaseGL(); }

void Cubemap::CreateGL() {
  fbo_.fill(0);
  depthRb_ = 0;
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_CUBE_MAP, tex_);
  // The six face targets are consecutive enum values, so face f is the +X target plus f.
  for (int f = 0; f < 6; ++f) ColorStorage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, format_, width_, height_);
  ApplySampler(GL_TEXTURE_CUBE_MAP, false);
  // This switch is context-wide; it lets filtering blend across the edges between faces.
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  // One depth buffer serves all six faces: faces are rendered one after another.
  MakeDepth(depthRb_, depthBits_, width_, height_);
  FramebufferScope keep;
  glGenFramebuffers(6, fbo_.data());
  for (int f = 0; f < 6; ++f) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_[f]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, tex_, 0);
    AttachDepth(depthRb_, depthBits_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

void Cubemap::ReleaseGL() {
  if (glLive()) {
    glDeleteFramebuffers(6, fbo_.data());
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
  }
  fbo_.fill(0);
  depthRb_ = 0;
  Texture::ReleaseGL();
}

unsigned Cubemap::faceFramebuffer(int face) {
  // An invalid face yields 0, which ReadFace turns into an empty result.
  if (face < 0 || face > 5) return 0;
  glTexture();
  return glLive() ? fbo_[face] : 0;
}

std::vector<uint8_t> Cubemap::ReadFace(int face) {
  std::vector<uint8_t> out;
  unsigned fb = faceFramebuffer(face);
  if (!fb) return out;
  FramebufferScope keep;
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  ReadBound(width_, height_, out);
  return out;
}

void Cubemap::Fill(Color c) {
  if (!glTexture()) return;
  FramebufferScope keep;
  for (int f = 0; f < 6; ++f) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_[f]);
    // glClear respects the scissor rectangle, so one left on would leave part of the face
    // unfilled.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

Vec3 Cubemap::FaceEuler(int face) {
  // A camera with these rotations looks down the face's axis; rendered with its image flipped
  // vertically (see Camera::RenderToCubemap) the result matches how GL samples the face.
  static const Vec3 k[6] = {{0, 90, 0}, {0, 270, 0}, {270, 0, 0}, {90, 0, 0}, {0, 0, 0}, {180, 0, 180}};
  return k[Mathf::Clamp(face, 0, 5)];
}

}  // namespace dw
