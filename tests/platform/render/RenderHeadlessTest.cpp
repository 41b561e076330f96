// The renderer's components without a graphics device (the null backend), generated meshes,
// and render assets read from scene data.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/CarBodyGenerator.h"
#include "platform/render/Graphics.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Primitives.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"

namespace dw {
namespace {

// Two tests load this scene and look up "Camera", "smoke" and "box" by name, so renaming one of
// those breaks them. "Sun" and "car" are never looked up: they only have to load.
const char* kScene = R"({ "objects": [
  { "name": "Camera", "tag": "MainCamera", "position": [0, 2, -8],
    "components": [ { "type": "Camera", "farClipPlane": 300, "rect": [0, 0, 0.5, 1],
                      "targetTexture": { "width": 64, "height": 32, "depth": 24, "format": "ARGBHalf" } } ] },
  { "name": "Sun", "rotation": [50, 0, 0], "components": [ { "type": "Light", "intensity": 0.8 },
                                                          { "type": "RenderSettings", "fog": true } ] },
  { "name": "box", "components": [ { "type": "MeshFilter", "mesh": "cube" },
      { "type": "MeshRenderer", "materials": [ { "shader": "standard", "_Color": [1, 0, 0], "_IllumAmount": 1.5 } ] } ] },
  { "name": "car", "position": [4, 0, 0], "components": [ { "type": "GeneratedCarBody",
      "sizes": { "length": 3.8 }, "paint": { "shader": "standard", "_Color": "#2040ff" } } ] },
  { "name": "smoke", "components": [ { "type": "ParticleEffect", "preset": 2, "rate": 50 } ] }
] })";

// Needs a process with no device attached. A test::GlContext attaches one for its lifetime, so one
// still alive here would fail the first assertion.
TEST(NullBackend, EveryRenderCallIsAcceptedAndDrawsNothing) {
  ASSERT_FALSE(GraphicsDevice::available());
  test::TestWorld tw;
  tw.Load(kScene);
  tw.Simulate(1.0f);
  auto* cam = tw.Find("Camera").GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->targetTexture->width(), 64);
  EXPECT_EQ(cam->targetTexture->format(), RenderTextureFormat::ARGBHalf);

  cam->Render();
  Cubemap cube(128);
  // The mask 1 << 3 is 8 and selects face 3 alone. The call reports success though nothing is
  // drawn; only the empty read-back tells a caller that there are no pixels.
  EXPECT_TRUE(cam->RenderToCubemap(cube, 1 << 3));
  EXPECT_TRUE(cube.ReadFace(3).empty());
  RenderTexture rt(256, 256, 24);
  EXPECT_TRUE(rt.Create());
  EXPECT_TRUE(rt.ReadPixels().empty());
  Material blur("blur");
  blur.SetFloat("blurSize", 1.66f / 256);
  Graphics::Blit(&rt, &rt, &blur, 1);
  EXPECT_EQ(blur.SetPass(0), nullptr);
  Graphics::SetGlobalTexture("_Cube", std::make_shared<Cubemap>(16));
  const Vec2 quad[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  Graphics::DrawOrthoQuad(blur, 0, quad, quad);

  auto* smoke = tw.Find("smoke").GetComponent<ParticleEffect>();
  EXPECT_EQ(smoke->particleCount(), 0);  // nothing can draw them: not simulated
  EXPECT_TRUE(smoke->additive);           // the fire preset
  // Both the renderer's frame counter and the device's own must stay at zero, although a camera
  // render, a cube render, a blit and a quad were all asked for above.
  EXPECT_EQ(tw.world.service<Renderer>().lastFrame().drawCalls, 0);
  EXPECT_EQ(GraphicsDevice::stats().drawCalls, 0);
  // Capability queries answer as the GL 3.3 baseline, so feature checks take the same path.
  EXPECT_GE(GraphicsDevice::shaderLevel(), 30);
  EXPECT_TRUE(GraphicsDevice::supportsRenderTextures());
  EXPECT_TRUE(GraphicsDevice::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf));
  // Globals outlive this test's world. MaterialsReadPropertiesAndFallBackOnDefaultsAndGlobals
  // expects "_Cube" to be null at first, so leaving the cubemap set would make its result depend
  // on test order.
  Graphics::ClearGlobals();
}

TEST(ParticleEffect, EmissionSwitchesOffAndLivingParticlesFade) {
  test::TestWorld tw;
  // Without a device particles are not simulated, and every count below would be 0; this flag
  // makes them run all the same.
  tw.world.service<Renderer>().animateUndrawn = true;
  tw.Load(R"({ "objects": [ { "name": "s", "components": [ { "type": "ParticleEffect", "preset": 1, "rate": 40 } ] } ] })");
  auto* fx = tw.Find("s").GetComponent<ParticleEffect>();
  tw.Simulate(1.0f);
  const int alive = fx->particleCount();
  // A rate of 40 for one second is nominally 40 births, so the bound of 20 leaves room for
  // particles that are already gone.
  EXPECT_GT(alive, 20);
  EXPECT_LE(alive, fx->budget());
  fx->SetEmission(false);
  tw.Simulate(0.2f);
  // Equality is allowed because 0.2 s may be too short for any particle to die; the check is that
  // none are added.
  EXPECT_LE(fx->particleCount(), alive);
  // The youngest particle was born just before the switch-off, so waiting 1.3 lifetimes more takes
  // even that one past its nominal end.
  tw.Simulate(fx->lifetime * 1.3f);
  EXPECT_EQ(fx->particleCount(), 0);
  fx->SetEmission(true);
  tw.Simulate(0.5f);
  EXPECT_GT(fx->particleCount(), 0);
}

TEST(QualitySettings, LevelsChangeRealSettingsFromFastestToBest) {
  // The quality level is shared by the whole process, so it is saved here and put back on the last
  // line. After the first change only EXPECT checks are used: a failed ASSERT would return before
  // the level is restored.
  const int keep = QualitySettings::GetQualityLevel();
  ASSERT_EQ(QualitySettings::names().size(), 6u);
  QualitySettings::SetQualityLevel(0);
  // A copy, not a reference, so it still holds level 0's values once the level has moved on.
  const QualityLevel fastest = QualitySettings::current();
  // A level past the end is clamped: with six levels, 99 becomes index 5.
  QualitySettings::SetQualityLevel(99);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
  const QualityLevel best = QualitySettings::current();
  EXPECT_LT(fastest.drawDistance, best.drawDistance);
  EXPECT_LT(fastest.particleScale, best.particleScale);
  EXPECT_FALSE(fastest.fog);
  EXPECT_TRUE(best.fog);
  EXPECT_LT(fastest.antiAliasing, best.antiAliasing);
  // Fewer particles at a lower level.
  test::TestWorld tw;
  tw.Load(R"({ "objects": [ { "name": "s", "components": [ { "type": "ParticleEffect", "maxParticles": 100 } ] } ] })");
  auto* fx = tw.Find("s").GetComponent<ParticleEffect>();
  // The level is still 5 here. The same component is asked again after the change to 0, so the
  // budget has to follow the level without a reload.
  const int bestBudget = fx->budget();
  QualitySettings::SetQualityLevel(0);
  EXPECT_LT(fx->budget(), bestBudget);
  QualitySettings::SetQualityLevel(keep);
}

// Every front face points away from the solid: the mean of (normal · (vertex - centre)) over
// the triangles is positive for each, checked on the triangle's own winding.
void ExpectClosedOutward(const Mesh& m, const char* what) {
  SCOPED_TRACE(what);
  const auto& v = m.vertices();
  auto tris = m.triangles();
  ASSERT_FALSE(tris.empty());
  Vec3 centre = m.bounds().center;
  int inward = 0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    Vec3 a = v[tris[i]], b = v[tris[i + 1]], c = v[tris[i + 2]];
    // The winding alone decides this normal. For a = (0,0,0), b = (0,1,0), c = (1,0,0), clockwise
    // to a viewer looking down +z, the cross product is (0,0,-1), towards that viewer.
    Vec3 n = Vec3::Cross(b - a, c - a);
    // Compares the normal with the direction from the box's centre to the triangle's centroid. A
    // product of zero passes, as for a triangle without area. The test suits shapes whose faces
    // all look away from that centre; a deep hollow could count as inward though wound correctly.
    if (Vec3::Dot(n, (a + b + c) / 3.0f - centre) < 0) ++inward;
  }
  EXPECT_EQ(inward, 0);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(m.normals()[i].Magnitude(), 1.0f, 1e-4f);
}

TEST(Meshes, PrimitivesAreWoundClockwiseFromOutside) {
  for (const char* name : {"cube", "sphere", "cylinder"}) ExpectClosedOutward(*Primitives::Create(name), name);
  // Plane and quad enclose nothing, so the outward check has no meaning for them; the direction of
  // their normals is checked instead.
  auto plane = Primitives::Create(PrimitiveType::Plane);
  for (Vec3 n : plane->normals()) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
  EXPECT_EQ(plane->bounds().size(), Vec3(10, 0, 10));
  auto quad = Primitives::Create(PrimitiveType::Quad);
  for (Vec3 n : quad->normals()) EXPECT_NEAR(n.z, -1.0f, 1e-5f);  // faces a camera looking down +z
  EXPECT_EQ(Primitives::Create("teapot"), nullptr);
}

TEST(Meshes, CarBodyIsFineEnoughToDentAndSitsOnItsWheels) {
  CarBodySpec s;
  auto body = CarBodyGenerator::Body(s);
  EXPECT_GE(body->vertexCount(), 2000);
  ExpectClosedOutward(*body, "body");
  ExpectClosedOutward(*CarBodyGenerator::Cabin(s), "cabin");
  // The car's width runs along x and its length along z.
  EXPECT_NEAR(body->bounds().size().x, s.width, 1e-3f);
  EXPECT_NEAR(body->bounds().size().z, s.length, 1e-3f);
  // Wheels touch the ground (y = 0) under the arches.
  auto wheel = CarBodyGenerator::Wheel(s);
  // Half the wheel mesh's height is its radius, so a wheel of radius 0.3 must have its centre at y
  // = 0.3. This relies on the mesh being centred on its own origin.
  for (Vec3 w : CarBodyGenerator::WheelPositions(s)) EXPECT_NEAR(w.y - wheel->bounds().extents.y, 0.0f, 1e-3f);
  // No cell is much longer than the cell size asked for, so a 1 m dent moves many vertices.
  const auto& v = body->vertices();
  auto t = body->triangles();
  float longest = 0;
  // Visits edges 0-1, 1-2 and 2-0 of each triangle; the remainder closes the last one.
  for (size_t i = 0; i < t.size(); i += 3)
    for (int e = 0; e < 3; ++e) longest = std::max(longest, Vec3::Distance(v[t[i + e]], v[t[i + (e + 1) % 3]]));
  EXPECT_LT(longest, s.cellSize * 3.5f);
}

TEST(Meshes, EditsMarkTheMeshAndRecalculateNormalsAndBounds) {
  auto m = Primitives::Create(PrimitiveType::Cube, 4);
  std::vector<Vec3> v = m->vertices();
  // The cube has side 1 and spans -0.5 to 0.5. Doubled, it spans -1 to 1, which gives the size of
  // 2 and the 0.99 limits below.
  for (Vec3& p : v) p = p * 2.0f;
  m->SetVertices(v);
  m->RecalculateBounds();
  EXPECT_EQ(m->bounds().size(), Vec3(2, 2, 2));
  // Inside a face the recomputed normals are the face's; the cube's faces do not share
  // vertices, so its edges stay hard.
  m->RecalculateNormals();
  for (size_t i = 0; i < v.size(); ++i) {
    // Picks vertices on the top face but off its rim, where the expected normal is straight up.
    if (v[i].y > 0.99f && std::fabs(v[i].x) < 0.99f && std::fabs(v[i].z) < 0.99f) {
      EXPECT_NEAR(m->normals()[i].y, 1.0f, 1e-4f);
    }
  }
}

TEST(Meshes, AFiltersOwnMeshIsACopyTheSharedMeshDoesNotSee) {
  test::TestWorld tw;
  tw.Load(R"({ "objects": [
    { "name": "a", "components": [ { "type": "MeshFilter", "mesh": { "primitive": "sphere", "segments": 12 } } ] },
    { "name": "b", "components": [ { "type": "MeshFilter", "mesh": { "primitive": "sphere", "segments": 12 } } ] } ] })");
  auto* a = tw.Find("a").GetComponent<MeshFilter>();
  auto* b = tw.Find("b").GetComponent<MeshFilter>();
  // Both filters must start from the same mesh, or the later check that b is untouched would prove
  // nothing.
  ASSERT_EQ(a->sharedMesh(), b->sharedMesh());  // one generated mesh per distinct settings
  // The first call to mesh() gives the filter its own copy; the last check shows that later calls
  // return that same one.
  Mesh* own = a->mesh();
  own->editVertices()[0] = {9, 9, 9};
  own->MarkVerticesDirty();
  EXPECT_NE(b->sharedMesh()->vertices()[0], Vec3(9, 9, 9));
  EXPECT_EQ(a->mesh(), own);  // made once
}

TEST(RenderData, MaterialsReadPropertiesAndFallBackOnDefaultsAndGlobals) {
  test::TestWorld tw;
  tw.Load(kScene);
  auto* r = tw.Find("box").GetComponent<MeshRenderer>();
  // Holding the pointer keeps m valid to the end of the test, whatever the renderer does with its
  // reference when material() is called below.
  std::shared_ptr<Material> shared = r->sharedMaterial();
  Material& m = *shared;
  EXPECT_EQ(m.GetColor("_Color"), Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(m.GetFloat("_IllumAmount"), 1.5f);
  EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.25f);  // the shader's default
  EXPECT_TRUE(m.HasProperty("_BackColor"));
  EXPECT_EQ(m.GetTexture("_Cube"), nullptr);
  auto cube = std::make_shared<Cubemap>(8);
  Graphics::SetGlobalTexture("_Cube", cube);
  // The material has no "_Cube" of its own, so the global shows through at the time of reading,
  // even though it was set after the material was loaded.
  EXPECT_EQ(m.GetTexture("_Cube"), cube);
  Graphics::ClearGlobals();
  // A renderer's own material leaves the shared one alone.
  r->material()->SetColor(Color::Green());
  EXPECT_EQ(m.GetColor("_Color"), Color(1, 0, 0, 1));
}

// Each case becomes the only component of the only object, hence the paths under
// /objects/0/components/0. Messages are matched as substrings, so some cases give just the tail of
// the path.
TEST(RenderData, BadRenderFieldsStopTheLoadWithTheirLocation) {
  struct Case {
    const char* component;
    const char* message;
  };
  const Case cases[] = {
      {R"({ "type": "MeshFilter", "mesh": "teapot" })", "/objects/0/components/0/mesh: data/teapot: no such file"},
      {R"({ "type": "MeshFilter", "mesh": { "primitive": "cone" } })", "/objects/0/components/0/mesh/primitive: expected cube"},
      {R"({ "type": "MeshRenderer", "materials": [ { "shader": "standard", "_Colour": [1, 0, 0] } ] })",
       "/objects/0/components/0/materials/0/_Colour: shader \"standard\" has no property of this name"},
      {R"({ "type": "MeshRenderer", "materials": [ { "shader": "nosuch" } ] })", "/materials/0/shader: no shader"},
      {R"({ "type": "Camera", "targetTexture": { "width": 64, "depth": 8 } })", "/targetTexture/depth: expected 0, 16 or 24"},
      {R"({ "type": "GeneratedCarBody", "sizes": { "lenght": 4 } })", "/sizes/lenght: unknown field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    // A new world for each case, so a load that stopped halfway leaves nothing behind for the
    // next.
    test::TestWorld tw;
    try {
      tw.Load(std::string(R"({ "objects": [ { "name": "x", "components": [ )") + c.component + " ] } ] }");
      // Reached only if the bad field was accepted. It records the failure without returning, so
      // the remaining cases still run.
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace dw
