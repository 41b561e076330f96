// The reflection capture: face order, the support checks, the encoding pass, the blank cube
// when disabled; under Xvfb, what lands in each cube and a reflective car paint that takes the
// colour of its surroundings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../platform/render/GlContext.h"
#include "TestWorld.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "vehicle/CubemapController.h"
#include "vehicle/CubemapFace.h"

namespace dw {
namespace {

// A probe at the origin inside six coloured walls, one on each axis.
const char* kFaceColors[6] = {"[1, 0, 0]", "[0, 1, 0]", "[0, 0, 1]", "[1, 1, 0]", "[0, 1, 1]", "[1, 0, 1]"};
// The same colours as kFaceColors, as values to compare with. The index is the cube face, so both
// arrays and the positions in Scene must keep one order.
const Color kFaceColor[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};

// Builds the scene text. The positions run +x, -x, +y, -y, +z, -z, so wall i fills the middle of
// face i. A wall of side 6 centred 8 m out has its near side at 5 m and reaches 3 m either way,
// while a 90 degree face spans 5 m there; the edges of a face therefore show no wall, and the
// tests read its centre.
std::string Scene(const std::string& controllerFields) {
  const char* pos[6] = {"[8, 0, 0]", "[-8, 0, 0]", "[0, 8, 0]", "[0, -8, 0]", "[0, 0, 8]", "[0, 0, -8]"};
  std::string walls;
  for (int i = 0; i < 6; ++i)
    walls += std::string(R"(, {"name": "wall)") + std::to_string(i) + R"(", "position": )" + pos[i] +
             R"(, "scale": [6, 6, 6], "components": [{"type": "MeshFilter", "mesh": "cube"},
                {"type": "MeshRenderer", "materials": [{"shader": "unlit", "_Color": )" + kFaceColors[i] + "}]}]}";
  // controllerFields is spliced in after blankCubemap, so it must be empty or begin with a comma.
  return R"({"objects": [{"name": "probe", "layer": "Reflection", "components": [{"type": "CubemapController", "blankCubemap": {"size": 4, "color": [0.5, 0.5, 0.5]})" +
         controllerFields + "}]}" + walls + "]}";
}

// The three shaders the controller refuses to run without; kAllShaders adds the two it can do
// without.
const std::string kShaders = R"(, "encodeShader": "encode", "cubeShader": "cube", "quadShader": "quad")";
const std::string kAllShaders = kShaders + R"(, "blurShader": "blur", "shadowShader": "shadow")";

// The global textures belong to Graphics and not to the world, so they are cleared before loading,
// when the controller may already publish its own, and again at the end so that none leaks into
// the next test.
struct Probe : test::TestWorld {
  CubemapController* c = nullptr;
  explicit Probe(const std::string& fields) {
    Graphics::ClearGlobals();
    Load(Scene(fields));
    c = Find("probe").GetComponent<CubemapController>();
  }
  ~Probe() { Graphics::ClearGlobals(); }
};

TEST(CubemapController, SlowRendersFaceOneFirstThenRoundTheCube) {
  // At refresh rate 1 a frame renders one face. faceToRender is read after the frame and so names
  // the face that comes next, which is why the list starts at 2 when face 1 was drawn first.
  Probe p(kShaders + R"(, "refreshRate": 1)");
  std::vector<int> next;
  for (int i = 0; i < 7; ++i) {
    p.Frame();
    next.push_back(p.c->faceToRender);
  }
  // Face 1 in the first frame, then 2, 3, 4, 5, 0, 1.
  EXPECT_EQ(next, (std::vector<int>{2, 3, 4, 5, 0, 1, 2}));

  // The slow run ended with face 2 due, so the 0 shows that a fast frame moved on by more than one
  // face. With stopUpdate set, the index then stays put.
  p.c->refreshRate = RefreshRate::Fast;
  p.Frame();
  EXPECT_EQ(p.c->faceToRender, 0);
  p.c->stopUpdate = true;
  p.Frame();
  EXPECT_EQ(p.c->faceToRender, 0);
}

TEST(CubemapController, TheSupportChecksInOrderAndTheirLogLines) {
  struct Case {
    const char* what;
    std::string fields;
    const char* problem;  // empty: runs
  } cases[] = {
      {"every shader", kAllShaders, ""},
      {"no blur or shadow shader is fine", kShaders, ""},
      {"no cube shader", R"(, "encodeShader": "encode", "quadShader": "quad")", "Not all shaders"},
      {"no quad shader", R"(, "encodeShader": "encode", "cubeShader": "cube")", "Not all shaders"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::string> lines;
    // The sink surrounds the construction of the probe alone, so the refusal has to be logged
    // while the scene loads, before a frame has run.
    auto old = Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
    Probe p(k.fields);
    Log::SetSink(old);
    p.Frame();
    const bool runs = std::string(k.problem).empty();
    EXPECT_EQ(p.c->enabled(), runs);
    // SupportProblem returns the same text that is logged, and an empty string when the controller
    // can run.
    EXPECT_EQ(p.c->SupportProblem(), k.problem);
    if (runs) {
      // These hold in both running cases, so the blurred cube is made and published even when no
      // blur shader is given.
      EXPECT_EQ(Graphics::GetGlobalTexture("_CubeHDR"), p.c->cubemap);
      EXPECT_EQ(Graphics::GetGlobalTexture("_CubeBlurHDR"), p.c->cubemapBlur);
      EXPECT_EQ(Graphics::GetGlobalTexture("_Cube"), p.c->cubemapLdr);
      EXPECT_EQ(p.c->cubeMat->GetTexture("_CubeStatic"), p.c->cubemap);
      EXPECT_EQ(p.c->cubemap->size(), 256);
      EXPECT_EQ(p.c->cubemapBlur->size(), 128);
      EXPECT_EQ(p.c->rtHdr->format(), RenderTextureFormat::ARGBHalf);
      EXPECT_EQ(p.c->rtBlurHdr->depth(), 0);
    } else {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), k.problem);
      // A refused controller still publishes the blank cube, so materials that sample _Cube find a
      // texture there.
      EXPECT_EQ(Graphics::GetGlobalTexture("_Cube"), p.c->blankCubemap);
    }
  }
}

TEST(CubemapController, DisabledPublishesTheBlankCubeAndFreesWhatItMade) {
  Probe p(kAllShaders);
  p.Frame();
  ASSERT_TRUE(p.c->cubemapCamera);
  // Both references are taken while the cameras exist. They turn false once the objects are
  // destroyed, which is how the end of the test sees the cleanup.
  Ref<GameObject> capture(&p.c->cubemapCamera->gameObject());
  Ref<GameObject> encode(&p.c->cubemapCameraEncode->gameObject());
  // The instance ID in the name keeps the capture objects of two probes apart.
  EXPECT_EQ(capture->name, "cubemapCamera_" + std::to_string(p.Find("probe").instanceID()));
  EXPECT_EQ(encode->name, "cubemapCameraRgbm_" + std::to_string(p.Find("probe").instanceID()));
  p.c->SetEnabled(false);
  for (const char* g : {"_Cube", "_CubeHDR", "_CubeBlurHDR"}) EXPECT_EQ(Graphics::GetGlobalTexture(g), p.c->blankCubemap) << g;
  EXPECT_FALSE(p.c->rtHdr);
  EXPECT_FALSE(p.c->cubemap);
  EXPECT_FALSE(p.c->encodeMat);
  // Textures and material are gone as soon as the controller is disabled, but the camera objects
  // are checked after one more frame, by which time their destruction must have gone through.
  p.Frame();
  EXPECT_FALSE(capture);
  EXPECT_FALSE(encode);
}

TEST(CubemapController, TheColourSpaceSwitchesTheEncodingPassFromTheNextFrame) {
  Probe p(kShaders);
  p.Frame();
  EXPECT_EQ(p.c->encodeMatPass, 0);  // uninitialised counts as gamma
  p.c->colorSpace = 1;
  // Writing the field alone changes nothing; the pass is chosen again while a frame runs.
  EXPECT_EQ(p.c->encodeMatPass, 0);
  p.Frame();
  EXPECT_EQ(p.c->encodeMatPass, 1);
  p.c->colorSpace = 0;
  p.Frame();
  EXPECT_EQ(p.c->encodeMatPass, 0);
}

// ---- under Xvfb ----------------------------------------------------------------------------

#define NEED_DISPLAY() \
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)"

// Reads the middle pixel of a face, four bytes to a pixel: for a size of 256 the offset is (128 ×
// 256 + 128) × 4 = 131584.
Color Centre(Cubemap& cube, int face, bool rgbm) {
  const std::vector<uint8_t> px = cube.ReadFace(face);
  const int n = cube.size();
  const uint8_t* p = &px[(static_cast<size_t>(n / 2) * n + n / 2) * 4];
  Color c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  // RGBM keeps a shared brightness in alpha, here with a range of 6. Stored red 1 with alpha 1/6
  // decodes to 1 × 1/6 × 6 = 1.
  if (rgbm) c = Color{c.r * c.a * 6, c.g * c.a * 6, c.b * c.a * 6, 1};
  return c;
}

TEST(CubemapControllerScreen, EachCubeHoldsWhatTheProbeSeesInThatDirection) {
  // The skip works by returning from the function it stands in, so it has to come in the test body
  // and ahead of the GL context.
  NEED_DISPLAY();
  // Declared before the probe so that it is destroyed after it, and the probe's GL resources still
  // have a context when they are released.
  test::GlContext gl;
  ASSERT_TRUE(gl.ok());
  Probe p(kAllShaders + R"(, "refreshRate": 6)");
  p.Frame();  // all six faces
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(testing::Message() << "face " << f);
    const Color want = kFaceColor[f];
    // The tolerance grows with the processing: plain 8-bit colour, then RGBM rounding, then blur
    // on top of RGBM.
    for (auto [name, cube, rgbm, tol] : {std::tuple{"_Cube", p.c->cubemapLdr.get(), false, 0.03f},
                                         std::tuple{"_CubeHDR", p.c->cubemap.get(), true, 0.06f},
                                         std::tuple{"_CubeBlurHDR", p.c->cubemapBlur.get(), true, 0.1f}}) {
      SCOPED_TRACE(name);
      const Color got = Centre(*cube, f, rgbm);
      EXPECT_NEAR(got.r, want.r, tol);
      EXPECT_NEAR(got.g, want.g, tol);
      EXPECT_NEAR(got.b, want.b, tol);
    }
  }
}

TEST(CubemapControllerScreen, AReflectivePaintTakesTheColourOfItsSurroundings) {
  NEED_DISPLAY();
  test::GlContext gl;
  ASSERT_TRUE(gl.ok());
  Probe p(kAllShaders + R"(, "refreshRate": 6)");
  // A mirror-like painted ball at the probe, seen from the -z side: its middle reflects -z.
  GameObject& ball = p.world.CreateObject("ball");
  ball.AddComponent<MeshFilter>().SetSharedMesh(Primitives::Create(PrimitiveType::Sphere, 32));
  auto paint = std::make_shared<Material>("carpaint");
  // A dark base colour leaves the reflection as the main source of what the camera sees.
  paint->SetColor("_Color", Color{0.1f, 0.1f, 0.1f, 1});
  paint->SetFloat("_Glossiness", 1);
  paint->SetFloat("_Reflect", 1);
  ball.AddComponent<MeshRenderer>().materials = {paint};
  GameObject& eye = p.world.CreateObject("eye");
  eye.transform().SetPosition({0, 0, -2.5f});
  Camera& cam = eye.AddComponent<Camera>();
  cam.fieldOfView = 30;
  cam.nearClipPlane = 0.1f;
  cam.targetTexture = std::make_shared<RenderTexture>(64, 64, 24);
  // Disabled so that it draws just when look calls Render, after the frame has refreshed the cube.
  cam.SetEnabled(false);
  auto look = [&] {
    p.Frame();
    cam.Render();
    const std::vector<uint8_t> px = cam.targetTexture->ReadPixels();
    // The middle of the 64 × 64 image, where the ball faces the camera and its reflection points
    // straight back along -z.
    const uint8_t* c = &px[(32 * 64 + 32) * 4];
    return Color{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
  };
  // Face 5, the -z wall, is magenta. The wall stands behind the camera, so its colour can reach
  // the picture only by reflection. Channels are compared with each other because shading shifts
  // their absolute values.
  const Color magenta = look();
  EXPECT_GT(magenta.r, magenta.g + 0.2f);
  EXPECT_GT(magenta.b, magenta.g + 0.2f);
  // Paint the wall behind the camera green: the ball turns green.
  p.Find("wall5").GetComponent<MeshRenderer>()->sharedMaterial()->SetColor(Color{0, 1, 0, 1});
  // look runs a new frame first, which captures the repainted wall before the ball is drawn again.
  const Color green = look();
  EXPECT_GT(green.g, green.r + 0.2f);
  EXPECT_GT(green.g, green.b + 0.2f);
}

}  // namespace
}  // namespace dw
