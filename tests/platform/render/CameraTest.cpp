// Camera projection math, headless: where world points land on the screen, and back.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/core/Application.h"
#include "platform/render/Camera.h"

namespace dw {
namespace {

struct CameraFixture : ::testing::Test {
  test::TestWorld tw;
  Camera* cam = nullptr;
  void SetUp() override {
    auto& app = tw.world.service<Application>();
    app.screenWidth = 800;
    app.screenHeight = 600;
    cam = &tw.world.CreateObject("cam").AddComponent<Camera>();
    cam->fieldOfView = 90;  // tan(45°) = 1 keeps the expected numbers exact
  }
};

TEST_F(CameraFixture, WorldToScreenMatchesHandWorkedPoints) {
  struct Case {
    const char* what;
    Vec3 camPos, camEuler;
    Rect pixelRect;  // width 0: the full screen
    Vec3 world;
    Vec3 screen;  // x, y in pixels from the bottom-left, z = distance ahead
  };
  const Case cases[] = {
      {"straight ahead lands in the middle", {}, {}, {}, {0, 0, 10}, {400, 300, 10}},
      // aspect 4:3, so x spans ±(4/3) z at the edges: x = z is 3/4 of the way out.
      {"right of centre", {}, {}, {}, {10, 0, 10}, {700, 300, 10}},
      {"top edge", {}, {}, {}, {0, 10, 10}, {400, 600, 10}},
      {"below and left", {}, {}, {}, {-5, -5, 10}, {250, 150, 10}},
      // A yaw of +90 turns the camera from +z to +x.
      {"camera turned right", {}, {0, 90, 0}, {}, {10, 0, 0}, {400, 300, 10}},
      {"camera moved back", {0, 0, -10}, {}, {}, {0, 0, 0}, {400, 300, 10}},
      // Pitching down by 45° puts a point ahead at eye height on the top edge.
      {"camera pitched down", {}, {45, 0, 0}, {}, {0, 0, 10}, {400, 600, 7.0710678f}},
      {"pixel rectangle offsets and scales", {}, {}, {100, 50, 400, 300}, {0, 0, 10}, {300, 200, 10}},
      {"pixel rectangle edge", {}, {}, {100, 50, 400, 300}, {0, 10, 10}, {300, 350, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cam->transform().SetPosition(c.camPos);
    cam->transform().SetEulerAngles(c.camEuler);
    cam->rect = {0, 0, 1, 1};
    if (c.pixelRect.width > 0) cam->SetPixelRect(c.pixelRect);
    Vec3 s = cam->WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
    EXPECT_NEAR(s.z, c.screen.z, 1e-3f);
  }
}

TEST_F(CameraFixture, ScreenPointsAndRaysInvertWorldToScreen) {
  cam->transform().SetPosition({3, 2, -7});
  cam->transform().SetEulerAngles({12, 30, 0});
  cam->fieldOfView = 55;
  cam->SetPixelRect({40, 20, 600, 500});
  for (Vec3 p : {Vec3(0, 0, 0), Vec3(5, 1, 3), Vec3(-2, 4, 10)}) {
    Vec3 s = cam->WorldToScreenPoint(p);
    Vec3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(Vec3::Distance(back, p), 0, 1e-3f);
    Ray r = cam->ScreenPointToRay({s.x, s.y});
    // The ray passes through the point: its distance from the ray's line is 0.
    Vec3 toP = p - r.origin;
    Vec3 off = toP - r.direction * Vec3::Dot(toP, r.direction);
    EXPECT_NEAR(off.Magnitude(), 0, 1e-3f);
    EXPECT_NEAR(r.direction.Magnitude(), 1, 1e-5f);
  }
}

TEST_F(CameraFixture, PixelRectFollowsTheScreenAndCanBeChangedAtRunTime) {
  // The map camera's square: side H - 20, 10 px up, centred.
  cam->SetPixelRect({100, 10, 580, 580});
  EXPECT_EQ(cam->pixelRect(), Rect(100, 10, 580, 580));
  EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
  // The rectangle is kept as fractions of the screen, so a resize scales it.
  auto& app = tw.world.service<Application>();
  app.screenWidth = 1600;
  app.screenHeight = 1200;
  EXPECT_EQ(cam->pixelRect(), Rect(200, 20, 1160, 1160));
  cam->farClipPlane = 42;
  EXPECT_FLOAT_EQ(cam->projectionMatrix().m[3][2], Mat4::Perspective(90, 1, 0.3f, 42).m[3][2]);
}

TEST_F(CameraFixture, MainCameraIsTheEnabledOneTaggedMainCamera) {
  EXPECT_EQ(Camera::main(tw.world), nullptr);
  cam->gameObject().tag = "MainCamera";
  EXPECT_EQ(Camera::main(tw.world), cam);
  cam->SetEnabled(false);
  EXPECT_EQ(Camera::main(tw.world), nullptr);
}

}  // namespace
}  // namespace dw
