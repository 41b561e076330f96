// Drawing for real, under an X server (scripts/test provides Xvfb): the sandbox screenshot of
// the game executable, and cube face renders. Skipped where there is no display.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "GlContext.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Texture.h"
#include "TestWorld.h"
#include "platform/core/Application.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Renderer.h"

namespace dw {
namespace {

#define NEED_DISPLAY() \
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)"

struct Png {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  // (x, y) in pixels from the bottom-left, as screen points are.
  Color At(float x, float y) const {
    int ix = Mathf::Clamp(static_cast<int>(x), 0, w - 1), iy = Mathf::Clamp(h - 1 - static_cast<int>(y), 0, h - 1);
    const uint8_t* p = &px[(static_cast<size_t>(iy) * w + ix) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  }
};

// The paint is red in light and in shade (the flank away from the sun is dark red).
bool Reddish(Color c) { return c.r > 0.12f && c.r > 3 * c.g && c.r > 3 * c.b; }
bool Greyish(Color c) { return std::fabs(c.r - c.g) < 0.08f && std::fabs(c.g - c.b) < 0.08f && c.r > 0.15f; }
bool Skyish(Color c) { return c.b > c.r + 0.08f && c.b > 0.5f; }

TEST(SandboxScreenshot, TheCarIsWhereTheCameraPutsIt) {
  NEED_DISPLAY();
  // A folder of this process's own: another run of this test may be writing its picture at the
  // same moment, and the player's own store is no test's to use.
  const auto dir = std::filesystem::temp_directory_path() / ("dw_sandbox_shot_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto shot = dir / "shot.png";
  const std::string cmd = std::string(DW_TEST_BINARY_DIR) + "/dentworks --screenshot " + shot.string() + " --prefs " +
                          (dir / "prefs.db").string() + " --frames 10 --scene sandbox --size 800x500 > /dev/null";
  const int rc = std::system(cmd.c_str());
  Png png;
  int n = 0;
  stbi_set_flip_vertically_on_load(0);
  uint8_t* data = rc == 0 ? stbi_load(shot.string().c_str(), &png.w, &png.h, &n, 4) : nullptr;
  std::filesystem::remove_all(dir);
  ASSERT_EQ(rc, 0) << cmd;
  ASSERT_NE(data, nullptr);
  png.px.assign(data, data + static_cast<size_t>(png.w) * png.h * 4);
  stbi_image_free(data);
  ASSERT_EQ(png.w, 800);
  ASSERT_EQ(png.h, 500);

  // The same scene headless, at the screenshot's size: the camera says where things are.
  test::TestWorld tw;
  auto& app = tw.world.service<Application>();
  app.screenWidth = png.w;
  app.screenHeight = png.h;
  tw.scenes.LoadSceneNow("sandbox");
  tw.Frame();
  Camera* cam = Camera::main(tw.world);
  ASSERT_NE(cam, nullptr);
  GameObject* body = tw.world.Find("body");
  ASSERT_NE(body, nullptr);
  const Mesh& mesh = *body->GetComponent<MeshFilter>()->sharedMesh();
  const Transform& t = body->transform();
  // Points on the painted shell: the middle of its flanks and of its nose, just off the
  // surface so they are the shell itself, not what is behind it.
  const Bounds b = mesh.bounds();
  int looked = 0;
  for (Vec3 local : {Vec3(b.min().x, b.center.y, b.center.z - 0.8f), Vec3(b.min().x, b.center.y, b.center.z + 0.8f),
                     Vec3(b.max().x, b.center.y, b.center.z), Vec3(b.center.x, b.center.y, b.max().z),
                     Vec3(b.center.x, b.center.y, b.min().z)}) {
    Vec3 world = t.TransformPoint(local);
    Vec3 s = cam->WorldToScreenPoint(world);
    // Only the faces of the box turned towards the camera are visible.
    if (s.z <= 0 || Vec3::Dot(t.TransformDirection(local - b.center), cam->transform().position() - world) <= 0) continue;
    ++looked;
    Color c = png.At(s.x, s.y);
    if (!Reddish(c)) ADD_FAILURE() << "not the car's paint at (" << s.x << ", " << s.y << "): " << c.r << " " << c.g << " " << c.b;
  }
  ASSERT_GE(looked, 2);
  // The floor well to the side of the car and the sky above the horizon.
  Vec3 floor = cam->WorldToScreenPoint({-6, 0, 2});
  EXPECT_TRUE(Greyish(png.At(floor.x, floor.y)));
  EXPECT_TRUE(Skyish(png.At(png.w * 0.5f, png.h - 5.0f)));
}

// Where GL samples a direction in a cube texture: face, and texel (s, t) in [0, 1] with t = 0
// in the face's first row (OpenGL's "Cube Map Texture Selection" table).
struct FaceTexel {
  int face;
  float s, t;
};
FaceTexel Sample(Vec3 d) {
  float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  float sc, tc, ma;
  int face;
  if (ax >= ay && ax >= az) {
    face = d.x > 0 ? 0 : 1, ma = ax, sc = d.x > 0 ? -d.z : d.z, tc = -d.y;
  } else if (ay >= az) {
    face = d.y > 0 ? 2 : 3, ma = ay, sc = d.x, tc = d.y > 0 ? d.z : -d.z;
  } else {
    face = d.z > 0 ? 4 : 5, ma = az, sc = d.z > 0 ? d.x : -d.x, tc = -d.y;
  }
  return {face, (sc / ma + 1) * 0.5f, (tc / ma + 1) * 0.5f};
}

TEST(CubeFaces, EachDirectionLandsWhereCubeSamplingLooksForIt) {
  NEED_DISPLAY();
  test::GlContext gl;
  ASSERT_TRUE(gl.ok());
  test::TestWorld tw;
  GameObject& camObj = tw.world.CreateObject("probe");
  Camera& cam = camObj.AddComponent<Camera>();
  cam.SetEnabled(false);  // renders only on request
  cam.backgroundColor = Color::Black();
  cam.nearClipPlane = 0.1f;
  auto cube = Primitives::Create(PrimitiveType::Cube);
  // Markers in distinct colours: one on each axis, and some off-axis so a face drawn mirrored
  // or upside down puts them in the wrong texel.
  struct Marker {
    Vec3 dir;
    Color color;
  };
  const Marker markers[] = {
      {{1, 0, 0}, {1, 0, 0}},        {{-1, 0, 0}, {0, 1, 0}},     {{0, 1, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 1, 0}},       {{0, 0, 1}, {0, 1, 1}},      {{0, 0, -1}, {1, 0, 1}},
      {{1, 0.5f, 0.3f}, {1, 0.5f, 0}}, {{0.4f, 1, -0.5f}, {0.5f, 0, 1}}, {{-0.5f, -0.3f, 1}, {1, 1, 1}},
  };
  for (const Marker& m : markers) {
    GameObject& go = tw.world.CreateObject("marker");
    go.transform().SetPosition(m.dir.Normalized() * 8.0f);
    go.transform().SetLocalScale(Vec3::One() * 0.8f);
    go.AddComponent<MeshFilter>().SetSharedMesh(cube);
    auto mat = std::make_shared<Material>("unlit");
    mat->SetColor(m.color);
    go.AddComponent<MeshRenderer>().materials = {mat};
  }
  tw.Frame();
  Cubemap target(64);
  ASSERT_TRUE(cam.RenderToCubemap(target));
  std::vector<std::vector<uint8_t>> faces;
  for (int f = 0; f < 6; ++f) faces.push_back(target.ReadFace(f));
  for (const Marker& m : markers) {
    FaceTexel ft = Sample(m.dir);
    SCOPED_TRACE(testing::Message() << "marker (" << m.dir.x << ", " << m.dir.y << ", " << m.dir.z << ") face " << ft.face);
    int x = Mathf::Clamp(static_cast<int>(ft.s * 64), 0, 63), y = Mathf::Clamp(static_cast<int>(ft.t * 64), 0, 63);
    const uint8_t* p = &faces[static_cast<size_t>(ft.face)][(static_cast<size_t>(y) * 64 + x) * 4];
    EXPECT_NEAR(p[0] / 255.0f, m.color.r, 0.02f);
    EXPECT_NEAR(p[1] / 255.0f, m.color.g, 0.02f);
    EXPECT_NEAR(p[2] / 255.0f, m.color.b, 0.02f);
  }
  // Rendering only one face leaves the others as they were.
  target.Fill(Color::Black());
  cam.RenderToCubemap(target, 1 << 2);
  auto up = target.ReadFace(2), side = target.ReadFace(0);
  EXPECT_EQ(up[(32 * 64 + 32) * 4 + 2], 255);  // the blue marker straight up
  EXPECT_EQ(side[(32 * 64 + 32) * 4 + 0], 0);
}

TEST(Drawing, CamerasDrawInDepthOrderIntoTheirRectanglesAndTargets) {
  NEED_DISPLAY();
  test::GlContext gl;
  ASSERT_TRUE(gl.ok());
  test::TestWorld tw;
  auto& app = tw.world.service<Application>();
  app.screenWidth = 256;
  app.screenHeight = 256;
  auto rt = std::make_shared<RenderTexture>(64, 64, 24);
  auto make = [&](const char* name, float depth, Color bg, Rect r) -> Camera& {
    Camera& c = tw.world.CreateObject(name).AddComponent<Camera>();
    c.depth = depth, c.backgroundColor = bg, c.rect = r, c.targetTexture = rt;
    return c;
  };
  // The later (higher depth) camera clears its own half over the first.
  make("a", 1, Color::Green(), {0, 0, 1, 1});
  make("b", 2, Color::Blue(), {0.5f, 0, 0.5f, 1});
  tw.Frame();
  tw.world.service<Renderer>().Render();
  auto px = rt->ReadPixels();
  ASSERT_EQ(px.size(), 64u * 64 * 4);
  EXPECT_EQ(px[(10 * 64 + 10) * 4 + 1], 255);  // left: green
  EXPECT_EQ(px[(10 * 64 + 50) * 4 + 2], 255);  // right: blue
  EXPECT_EQ(px[(10 * 64 + 50) * 4 + 1], 0);
  // A blit through a material pass reaches the target.
  Material tint("blit");
  tint.SetColor(Color(1, 0, 0, 1));
  RenderTexture out(64, 64, 0);
  Graphics::Blit(rt.get(), &out, &tint, 0);
  auto o = out.ReadPixels();
  EXPECT_EQ(o[(10 * 64 + 10) * 4 + 1], 0);   // green times red tint
  EXPECT_EQ(o[(10 * 64 + 50) * 4 + 2], 0);   // blue times red tint
}

// A reflection's render targets are released when it sleeps and made again on next use: the
// camera draws into a released target as into a new one.
TEST(Drawing, AReleasedRenderTargetIsMadeAgainWhenNextDrawnInto) {
  NEED_DISPLAY();
  test::GlContext gl;
  ASSERT_TRUE(gl.ok());
  test::TestWorld tw;
  auto rt = std::make_shared<RenderTexture>(32, 32, 24);
  EXPECT_FALSE(rt->IsCreated()) << "made on first use";
  ASSERT_TRUE(rt->Create());
  EXPECT_TRUE(rt->IsCreated());
  Camera& cam = tw.world.CreateObject("cam").AddComponent<Camera>();
  cam.targetTexture = rt;
  for (Color bg : {Color::Green(), Color::Blue()}) {
    cam.backgroundColor = bg;
    cam.Render();
    auto px = rt->ReadPixels();
    ASSERT_EQ(px.size(), 32u * 32 * 4);
    EXPECT_EQ(px[(16 * 32 + 16) * 4 + 1], bg.g > 0.5f ? 255 : 0);
    EXPECT_EQ(px[(16 * 32 + 16) * 4 + 2], bg.b > 0.5f ? 255 : 0);
    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
  }
  // A blit into a released target makes it again too.
  cam.targetTexture = std::make_shared<RenderTexture>(32, 32, 0);
  cam.backgroundColor = Color::Red();
  cam.Render();
  Graphics::Blit(cam.targetTexture.get(), rt.get());
  EXPECT_TRUE(rt->IsCreated());
  EXPECT_EQ(rt->ReadPixels()[(16 * 32 + 16) * 4], 255);
}

// Anisotropic filtering follows the quality level, but a software rasterizer gets none: its
// anisotropic sampler made one grazing-angle arena floor cost seconds a frame.
TEST(Drawing, TexturesFilterAsTheQualityLevelSaysExceptOnSoftwareRasterizers) {
  NEED_DISPLAY();
  test::GlContext gl;
  ASSERT_TRUE(gl.ok());
  if (!GLEW_EXT_texture_filter_anisotropic) GTEST_SKIP() << "no anisotropic filtering on this device";
  const std::string device = GraphicsDevice::deviceName();
  const bool software = device.find("llvmpipe") != std::string::npos || device.find("softpipe") != std::string::npos;
  const int keep = QualitySettings::GetQualityLevel();
  for (int level : {0, 5}) {
    QualitySettings::SetQualityLevel(level);
    Texture2D tex(4, 4);
    GLfloat aniso = 0;
    glBindTexture(GL_TEXTURE_2D, tex.glTextureUpToDate());
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    EXPECT_FLOAT_EQ(aniso, software ? 1.0f : QualitySettings::current().anisotropy) << device << ", level " << level;
  }
  QualitySettings::SetQualityLevel(keep);
}

}  // namespace
}  // namespace dw
