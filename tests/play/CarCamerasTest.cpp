#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "TestWorld.h"
#include "game/CarCatalogue.h"
#include "platform/scenes/SceneManager.h"
#include "platform/physics/WheelCollider.h"
#include "platform/data/DataFiles.h"
#include "platform/core/Application.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "game/DerbyRun.h"
#include "play/CarCameras.h"
#include "play/CarControl.h"
#include "game/PrefKeys.h"
#include "play/followTargetCar.h"
#include "play/miniMapCameraControl.h"
#include "play/selectCarScript.h"
#include "play/mainSceneScript.h"
#include "play/setTargetCar.h"

namespace dw {
namespace {

constexpr float kEps = 1e-3f;

// Checks each axis by itself, so a failure names the one that is off. The settled damped views
// pass a wider tolerance than the default.
void ExpectNear(Vec3 a, Vec3 b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A car at (3, 0, 4) heading 30 degrees with the three camera markers, and a started camera
// carrying CarCameras that follows it.
struct Rig : test::TestWorld {
  // The members are built in this order after the world they use, so the objects exist before
  // their components and the constructor can place them.
  GameObject& car = world.CreateObject("car");
  GameObject& cam = world.CreateObject("cam");
  CarCameras& cc = cam.AddComponent<CarCameras>();
  Camera& camera = cam.AddComponent<Camera>();
  explicit Rig(bool markers = true, const char* carName = "car") {
    car.name = carName;
    car.transform().SetPosition({3, 0, 4});
    car.transform().SetEulerAngles({0, 30, 0});
    // Leaving the markers out gives a car on which the marker views have nothing to sit on.
    if (markers)
      for (const char* m : {"Main_Camera_OnBoard", "Main_Camera_WheelRL", "Main_Camera_Bottom_Right"}) {
        GameObject& g = world.CreateObject(m, &car.transform());
        // All the markers share one local place, so tests tell them apart by which transform is
        // followed and not by position.
        g.transform().SetLocalPosition({0.5f, 1, 0.2f});
      }
    // Set before the first frame, so that the camera starts with a car to follow and takes it as
    // the followed transform.
    cc.target = &car.transform();
    Frame();
  }
  // Meant for a Rig built with its markers; the result is used without a null check.
  Transform* marker(const char* n) { return car.transform().Find(n); }
};

TEST(CarCameras, StartsAtFiveMetresAndOneUpFollowingTheCarWithItsCameraOff) {
  Rig r;
  EXPECT_EQ(r.cc.distance, 5);
  EXPECT_EQ(r.cc.height, 1);
  EXPECT_EQ(r.cc.mtarget.get(), &r.car.transform());
  EXPECT_FALSE(r.camera.enabled()) << "the scene's own camera shows until the button is pressed";
}

TEST(CarCameras, SetCameraSetsEachModesView) {
  struct Case {
    int index;
    // A third value, "marker", stands for the transform that was followed before the call, for the
    // index that changes no view.
    const char* followed;  // "car" or a marker name
    bool locked, orbit, map;
    float distance, height, yaw, pitch;
  };
  // Starting from distance 9 (inside the orbit limits) and a yaw, pitch of 11, -7 each time.
  const Case cases[] = {
      {0, "car", false, false, false, 5, 1, 0, 0},
      {1, "Main_Camera_OnBoard", true, false, false, 0, 0, 0, 0},
      {2, "car", false, false, false, 7, 1.8f, 0, 0},
      {3, "Main_Camera_WheelRL", true, false, false, 0, 0, 0, 0},
      {4, "Main_Camera_Bottom_Right", true, false, false, 0, 0, 0, 0},
      {5, "car", false, false, false, 5, 2, 90, -2},
      {6, "car", false, true, false, 9, 3, 11, -7},   // orbit keeps a distance within its limits
      {7, "car", false, false, true, 0, 0, 0, 0},
      {8, "car", false, true, false, 5, 3, 11, -7},
      {9, "marker", false, false, false, 9, 3, 11, -7},  // no such mode: only the flags clear
  };
  for (const Case& c : cases) {
    Rig r;
    // Each field starts at a value the modes have to change or deliberately keep: a followed
    // marker, both flags on, and distance, height, angles and damping that differ from the views'
    // own. A mode that skipped a field would leave its odd value behind.
    r.cc.mtarget = r.marker("Main_Camera_WheelRL");
    r.cc.locked = false;
    r.cc.mouseOrbit = r.cc.mapCamera = true;
    r.cc.distance = 9;
    r.cc.height = 3;
    r.cc.yawAngle = 11;
    r.cc.pitchAngle = -7;
    r.cc.rotationDamping = 8;
    r.cc.SetCamera(c.index);
    // "car" means the car itself, "marker" the transform followed before the call, and any other
    // text is looked up among the car's markers.
    Transform* want = std::string(c.followed) == "car" ? &r.car.transform()
                      : std::string(c.followed) == "marker" ? r.marker("Main_Camera_WheelRL")
                                                            : r.marker(c.followed);
    EXPECT_EQ(r.cc.mtarget.get(), want) << c.index;
    EXPECT_EQ(r.cc.mouseOrbit, c.orbit) << c.index;
    EXPECT_EQ(r.cc.mapCamera, c.map) << c.index;
    // The locked flag is compared for modes 0 to 5 only.
    if (c.index <= 5) {
      EXPECT_EQ(r.cc.locked, c.locked) << c.index;
    }
    EXPECT_FLOAT_EQ(r.cc.distance, c.distance) << c.index;
    EXPECT_FLOAT_EQ(r.cc.height, c.height) << c.index;
    EXPECT_FLOAT_EQ(r.cc.yawAngle, c.yaw) << c.index;
    EXPECT_FLOAT_EQ(r.cc.pitchAngle, c.pitch) << c.index;
    // The chase views that turn after the car turn at the standard damping again.
    const bool resetsDamping = c.index == 0 || c.index == 2;
    // Modes 0 and 2 bring the damping back to 3; in every other case the 8 set above has to
    // survive.
    EXPECT_FLOAT_EQ(r.cc.rotationDamping, resetsDamping ? 3 : 8) << c.index;
  }
}

// The views from the car's marker points stand clear of the wheels they look at, on every car
// of the catalogue, so a tyre never fills the picture (a view 0.66 m from one was half tyre).
// Every car of the catalogue, each made from its template at the origin in turn.
void ForEveryCatalogueCar(test::TestWorld& t, const std::function<void(const std::string&, GameObject&)>& check) {
  const CarCatalogue& catalogue = t.world.service<CarCatalogue>();
  // Keeps a short or empty catalogue from passing with little or nothing checked. A failed
  // assertion here leaves only this helper, and the calling test goes on after it.
  ASSERT_GE(catalogue.size(), 8);
  for (int i = 0; i < catalogue.size(); ++i) {
    const std::string name = catalogue.TemplateOf(i);
    GameObject* car = t.scenes.Instantiate(name);
    ASSERT_NE(car, nullptr) << name;
    // The car is handed over before any frame has run, so a check that needs started components
    // has to step the world itself. The helper does not remove the car either.
    check(name, *car);
  }
}

TEST(CarCameras, EveryCarsWheelViewsStandClearOfItsWheels) {
  test::TestWorld t;
  ForEveryCatalogueCar(t, [&](const std::string& name, GameObject& carObject) {
    GameObject* car = &carObject;
    for (const char* marker : {"Main_Camera_WheelRL", "Main_Camera_Bottom_Right"}) {
      Transform* m = nullptr;
      // Looks at direct children only and keeps the last match.
      for (Transform* c : car->transform().children())
        if (c->gameObject().name == marker) m = c;
      // Returns from the lambda alone, so the remaining cars are still checked.
      ASSERT_NE(m, nullptr) << name << " " << marker;
      for (WheelCollider* w : car->GetComponentsInChildren<WheelCollider>()) {
        // Points from the marker to the wheel's centre. The dot product of its unit vector with
        // the view direction is the cosine of the angle between them, and cos 45° is 0.7071.
        const Vec3 to = w->transform().position() - m->position();
        // Only wheels in the picture: within 45 degrees of where the view looks.
        if (Vec3::Dot(to.Normalized(), m->forward()) < 0.7071f) continue;
        // The distance is to the wheel's centre, so the tyre's surface is nearer than this by up
        // to its radius.
        EXPECT_GT(to.Magnitude(), 1.5f) << name << " " << marker << " looking at " << w->gameObject().name;
      }
    }
  });
}

// The external view on every car of the catalogue: the camera looks over the car, so the
// middle of the picture is the arena ahead, and the car itself is in the picture below it.
TEST(CarCameras, TheExternalViewLooksOverEveryCarAndShowsIt) {
  test::TestWorld t;
  ForEveryCatalogueCar(t, [&](const std::string& name, GameObject& carObject) {
    GameObject* car = &carObject;
    // As on the player's car: the minimap's marker rides high over it.
    GameObject* marker = t.scenes.Instantiate("carMarker", {0, 0, 0}, Quat::Identity(), &car->transform());
    ASSERT_NE(marker, nullptr);
    GameObject& cam = t.world.CreateObject("cam " + name);
    Camera& camera = cam.AddComponent<Camera>();
    auto& views = cam.AddComponent<CarCameras>();
    views.target = &car->transform();
    // The camera gets one frame to start before the view is chosen, so starting up cannot
    // overwrite the choice.
    t.Frame();
    views.SetCamera(CarCameras::External);
    for (int f = 0; f < 5; ++f) t.Frame();
    auto& control = *car->GetComponent<CarControl>();
    const float roof = control.RoofHeight();
    // The camera's place is taken in the car's own frame, where the roof height and the body's
    // bounds can be compared with it directly.
    const Vec3 eye = car->transform().InverseTransformPoint(cam.transform().position());
    EXPECT_GT(eye.y, roof) << name << ": the camera stands over the roof";
    // The smallest z is the rear of the body, so the camera has to be over 1 m behind it.
    EXPECT_LT(eye.z, control.BodyBounds().min().z - 1) << name << ": and behind the car, outside it";
    // A negative y looks down; the 0.01 lets a level view pass despite rounding.
    EXPECT_LT(car->transform().InverseTransformDirection(cam.transform().forward()).y, 0.01f)
        << name << ": level or looking down, never up past the car";
    // Tests the middle of the body's height and the roof, so the car has to be in the picture as
    // more than one edge.
    for (float h : {roof * 0.5f, roof}) {
      const Vec3 v = camera.WorldToViewportPoint(car->transform().TransformPoint({0, h, 0}));
      EXPECT_GT(v.z, 0) << name;
      // Viewport coordinates run from 0 to 1 with 0.5 in the middle, so y below 0.5 leaves the
      // centre of the picture free. The z check above is needed too, because a point behind the
      // camera can also project into that range.
      EXPECT_TRUE(v.x > 0 && v.x < 1 && v.y > 0 && v.y < 0.5f) << name << ": the car at height " << h
                                                                 << " is in the lower half at " << v.x << ", " << v.y;
    }
    // The car and its camera go, and a frame passes, before the next template is made at the same
    // spot.
    t.world.Destroy(*car);
    t.world.Destroy(cam);
    t.Frame();
  });
}

TEST(CarCameras, TheTruckCabinIsSeenFromFurtherBackAndHigher) {
  // Mode 0 picks its distance and height by the name of the car's object, 17 and 10 here in place
  // of 5 and 1.
  Rig truck(true, "Truck Cabin");
  truck.cc.SetCamera(0);
  EXPECT_EQ(truck.cc.distance, 17);
  EXPECT_EQ(truck.cc.height, 10);
  // "Truck" is only the first word of the special name, so it has to get the ordinary 5 and 1.
  Rig car(true, "Truck");  // only the exact name
  car.cc.SetCamera(0);
  EXPECT_EQ(car.cc.distance, 5);
  EXPECT_EQ(car.cc.height, 1);
}

TEST(CarCameras, AMarkerViewOnACarWithoutTheMarkerKeepsWhatWasFollowedAndZeroesTheOffsets) {
  for (int mode : {1, 3, 4}) {
    Rig r(false);
    // Mode 2 first gives the view a distance of 7 and a height of 1.8, so the zeroes below must
    // come from the marker mode.
    r.cc.SetCamera(2);
    r.cc.SetCamera(mode);
    EXPECT_EQ(r.cc.mtarget.get(), &r.car.transform()) << mode;
    EXPECT_TRUE(r.cc.locked);
    EXPECT_EQ(r.cc.distance, 0);
    EXPECT_EQ(r.cc.height, 0);
  }
}

TEST(CarCameras, TheLastDirectChildTaggedOrNamedAsTheMarkerIsTheOneUsed) {
  Rig r(false);
  GameObject& named = r.world.CreateObject("Main_Camera_OnBoard", &r.car.transform());
  GameObject& tagged = r.world.CreateObject("seat", &r.car.transform());
  // This child qualifies by its tag alone, and it was added after the one that qualifies by name,
  // so it wins as the later of the two.
  tagged.tag = "Main_Camera_OnBoard";
  r.world.CreateObject("Main_Camera_OnBoard", &named.transform());  // a grandchild does not count
  r.cc.SetCamera(1);
  EXPECT_EQ(r.cc.mtarget.get(), &tagged.transform());
}

TEST(CarCameras, WithoutATargetSetCameraOnlyClearsTheOverheadAndOrbitFlags) {
  Rig r;
  // The target goes after the Rig has started, so the distance and height already hold their
  // starting values.
  r.cc.target = nullptr;
  r.cc.mouseOrbit = r.cc.mapCamera = true;
  r.cc.SetCamera(0);
  EXPECT_FALSE(r.cc.mouseOrbit);
  EXPECT_FALSE(r.cc.mapCamera);
  EXPECT_EQ(r.cc.distance, 5) << "as started";
}

TEST(CarCameras, TheOrbitStartsFromTheCamerasOwnAngles) {
  struct Case {
    Vec3 euler;
    // The expected pair is crossed against the angles above: for {25, 140, 0}, x is 140 and y is
    // 25.
    float x, y;
  };
  const Case cases[] = {
      {{25, 140, 0}, 140, 25},
      {{-10, 300, 0}, 300, -10},  // looking up: a negative pitch, not 350
  };
  for (const Case& c : cases) {
    for (int mode : {6, 8}) {
      Rig r;
      // No frame runs between turning the camera and choosing the mode, otherwise the view in
      // force would turn the camera away from these angles first.
      r.cam.transform().SetEulerAngles(c.euler);
      r.cc.SetCamera(mode);
      EXPECT_NEAR(r.cc.x, c.x, kEps) << mode;
      EXPECT_NEAR(r.cc.y, c.y, kEps) << mode;
    }
  }
}

// The order matters: 400 in the range 0 to 360 wraps to 40 and stays there, whereas clamping first
// would give 360. In the same way -370 becomes -10 and not -360.
TEST(CarCameras, ClampAngleWrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, out;
  };
  const Case cases[] = {
      {-400, -20, 80, -20},  // -400 + 360 = -40, clamped
      {100, -20, 80, 80},
      {30, -20, 80, 30},
      {-20, -20, 80, -20},
      {400, 0, 360, 40},     // 400 - 360
      {-370, -360, 360, -10},
      {-800, -720, 720, -440},  // one wrap only
      {725, -720, 720, 365},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CarCameras::ClampAngle(c.angle, c.min, c.max), c.out) << c.angle;
}

TEST(CarCameras, GameOverCirclesTheCarAFixedStepEachFrameAtHalfSpeed) {
  Rig r;
  r.cam.transform().SetEulerAngles({10, 40, 0});
  r.cc.isGameOver = true;
  r.Frame();
  EXPECT_EQ(r.world.time().timeScale, 0.5f);
  EXPECT_EQ(r.cc.y, 30);
  // 40 + 4.9 = 44.9: the step is a fixed angle for each frame, so the halved time scale does not
  // shrink it.
  EXPECT_NEAR(r.cc.x, 44.9f, kEps) << "the camera's yaw read this frame, plus 4.9";
  // Each frame re-reads the camera and aims 4.9 degrees further round.
  for (int f = 0; f < 20; ++f) {
    // Read before the frame, because the frame starts from the yaw the camera has at that moment
    // and then turns the camera.
    const float yaw = r.cam.transform().eulerAngles().y;
    r.Frame();
    // DeltaAngle takes the short way round, so the comparison would hold across 360 as well.
    EXPECT_NEAR(Mathf::DeltaAngle(yaw, r.cc.x), 4.9f, 0.01f) << f;
  }
  // Every frame the camera sits `distance` from the car, behind it along its own forward.
  const Vec3 carPos = r.car.transform().position();
  // Built from the camera's own forward, so the check holds at whatever angle the circling has
  // reached.
  ExpectNear(r.cam.transform().position(), carPos - r.cam.transform().forward() * r.cc.distance);
}

TEST(CarCameras, TheMouseOrbitTurnsAndZoomsWithinItsLimits) {
  Rig r;
  Input& in = r.world.service<Input>();
  // The orbit takes over the camera's angles when its mode is set, so zeroing them first makes the
  // sums below start from 0.
  r.cam.transform().SetEulerAngles({0, 0, 0});
  r.cc.SetCamera(6);
  // A fed axis keeps its value, so these three go on acting in every later frame until they are
  // fed again.
  in.FeedAxis("Mouse X", 0.5f);
  in.FeedAxis("Mouse Y", -1.0f);
  in.FeedAxis("Mouse ScrollWheel", 1.0f);
  r.Frame();
  EXPECT_NEAR(r.cc.x, 5, kEps);   // 0.5 × 10
  EXPECT_NEAR(r.cc.y, 10, kEps);  // 0 − (−1 × 10)
  EXPECT_NEAR(r.cc.distance, 4, kEps) << "5 − 5 × 1, at the near limit of 4";
  // At 10 degrees a frame, the angle goes from 10 to its limit of 80 in seven frames; the rest
  // show that it stays there.
  for (int f = 0; f < 20; ++f) r.Frame();
  EXPECT_NEAR(r.cc.y, 80, kEps) << "pitch stops at the top limit";
  EXPECT_NEAR(r.cc.distance, 4, kEps);
  in.FeedAxis("Mouse ScrollWheel", -1.0f);
  r.Frame();
  EXPECT_NEAR(r.cc.distance, 9, kEps) << "5 m further per unit of wheel";
  // From 9, five frames at 5 m each would give 34, so the limit of 30 is met on the fifth and held
  // afterwards.
  for (int f = 0; f < 10; ++f) r.Frame();
  EXPECT_NEAR(r.cc.distance, 30, kEps) << "and zoom stops at the far limit";
  // The camera stands at the full distance in the same frame, so the orbit does not lag behind its
  // own fields.
  EXPECT_NEAR(Vec3::Distance(r.cam.transform().position(), r.car.transform().position()), 30, kEps);
}

TEST(CarCameras, TheChaseViewsSitBehindTheCarAndLookAtItsRoof) {
  Rig r;
  r.cc.SetCamera(0);
  // Far enough through the frames for the damped yaw to have caught up with the car's 30°.
  for (int f = 0; f < 400; ++f) r.Frame();
  const Vec3 car = r.car.transform().position();
  // The direction straight behind a car that heads 30 degrees.
  const Vec3 back = Quat::Euler(0, 30, 0) * Vec3::Back();
  ExpectNear(r.cam.transform().position(), car + back * 5 + Vec3{0, 1, 0}, 0.01f);
  // The camera stands 1 above the car and looks at a point at that same height, so its pitch is 0.
  EXPECT_NEAR(r.cam.transform().eulerAngles().x, 0, 0.05f) << "level: looking at the point 1 above the car";

  r.cc.SetCamera(5);  // lateral: from the side, yaw 90 round, looking slightly down
  for (int f = 0; f < 400; ++f) r.Frame();
  // The car's 30 degrees plus the view's yaw of 90 make 120, which puts the camera at the car's
  // side.
  const Vec3 side = Quat::Euler(0, 120, 0) * Vec3::Back();
  ExpectNear(r.cam.transform().position(), car + side * 5 + Vec3{0, 2, 0}, 0.01f);
  EXPECT_GT(r.cam.transform().eulerAngles().x, 0) << "looking down at the point 0 above the car";
}

TEST(CarCameras, TheMarkerViewsSitOnTheMarkerFacingAsTheMarkerDoes) {
  Rig r;
  Transform& m = *r.marker("Main_Camera_WheelRL");
  // The marker is turned differently from the car, so a camera that copied the car's rotation
  // would fail.
  m.SetLocalEulerAngles({5, 200, 0});
  r.cc.SetCamera(3);
  r.Frame();
  ExpectNear(r.cam.transform().position(), m.position());
  // Compares the angle between the rotations, since two quaternions of opposite sign describe the
  // same one.
  EXPECT_LT(Quat::Angle(r.cam.transform().rotation(), m.rotation()), 0.05f);

  r.cc.i = 4;  // the scene's switch: look at the car itself instead
  r.Frame();
  // The camera still stands on the marker, so the expected view runs from there to the car.
  ExpectNear(r.cam.transform().forward(), (r.car.transform().position() - m.position()).Normalized());
}

TEST(CarCameras, TheOverheadViewKeepsItsHeightAndTurnsWithTheCar) {
  Rig r;
  // The view keeps the height the camera already has, 40, and takes just x and z from the car,
  // giving (3, 40, 4).
  r.cam.transform().SetPosition({0, 40, 0});
  r.cam.transform().SetEulerAngles({90, 0, 0});
  r.cc.SetCamera(7);
  r.Frame();
  ExpectNear(r.cam.transform().position(), {3, 40, 4});
  EXPECT_NEAR(Vec3::Dot(r.cam.transform().forward(), Vec3::Down()), 1, kEps);
  EXPECT_NEAR(Vec3::Dot(r.cam.transform().up(), r.car.transform().forward()), 1, kEps) << "the car points up the screen";
}

TEST(CarCameras, TheCameraButtonStepsThroughTheViewsAndBackToTheScenesCamera) {
  Rig r;
  Camera& sceneCamera = r.world.CreateObject("Camera").AddComponent<Camera>();
  r.cc.sceneCamera = &sceneCamera;
  std::vector<int> seen;
  for (int press = 0; press < 8; ++press) {
    r.cc.CameraButtonClick();
    seen.push_back(r.cc.cameraIndex);
    // A negative index means that no car view is chosen. Both cameras are checked after every
    // press, so at no step are they on or off together.
    EXPECT_EQ(r.camera.enabled(), r.cc.cameraIndex >= 0);
    EXPECT_EQ(sceneCamera.enabled(), r.cc.cameraIndex < 0) << "one camera draws the view";
  }
  // Seven presses go through views 0 to 6 and the eighth returns to the scene's camera; the button
  // does not reach modes 7 and 8.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, -1}));
  r.cc.CameraButtonClick();
  EXPECT_TRUE(r.cc.mtarget.get() == &r.car.transform() && r.cc.distance == 5) << "mode 0 set again";

  Rig bare(false);  // views from markers the car lacks are passed over
  seen.clear();
  for (int press = 0; press < 5; ++press) {
    bare.cc.CameraButtonClick();
    seen.push_back(bare.cc.cameraIndex);
  }
  // Views 1, 3 and 4 need markers, so a single press goes from 0 to 2 and from 2 to 5.
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 5, 6, -1}));
}

TEST(CarCameras, TheCKeyPressesTheCameraButton) {
  Rig r;
  Input& in = r.world.service<Input>();
  in.FeedKey("c", true);
  r.Frame();
  in.FeedKey("c", false);
  r.Frame();
  // The index goes from -1 to 0 over a frame with the key down and one with it up; acting on both
  // would have given 1.
  EXPECT_EQ(r.cc.cameraIndex, 0);
  EXPECT_TRUE(r.camera.enabled());
}

TEST(CarCameras, WithoutATargetItFollowsThePlayersSpawnedCar) {
  test::TestWorld t;
  GameObject& cam = t.world.CreateObject("cam");
  auto& cc = cam.AddComponent<CarCameras>();
  // The view is chosen before there is a car, so it has to be kept and applied when one turns up.
  cc.cameraIndex = 2;
  t.Frame();
  EXPECT_FALSE(cc.target);
  GameObject& car = t.world.CreateObject("carJeep1Prefab");
  // The run's own record of the player's car is what the camera picks up in the next frame.
  t.world.service<DerbyRun>().playerCar = &car;  // a run begins with the player's car
  t.Frame();
  EXPECT_EQ(cc.target.get(), &car.transform());
  EXPECT_EQ(cc.mtarget.get(), &car.transform());
  // 7 is the distance of mode 2; the starting distance of 5 would mean the choice was lost.
  EXPECT_EQ(cc.distance, 7) << "the chosen view, applied to the car";
}

TEST(followTargetCar, ClosesOnThePlaceBehindTheCarAndLooksAtIt) {
  test::TestWorld t;
  GameObject& car = t.world.CreateObject("car");
  car.transform().SetPosition({10, 2, 0});
  car.transform().SetEulerAngles({0, 90, 0});
  GameObject& cam = t.world.CreateObject("cam");
  auto& f = cam.AddComponent<followTargetCar>();
  f.target = &car.transform();
  t.Frame();
  // One frame: yaw 0 → 90 by 3 × 0.02 of the way, height 0 → 3.5 by 2 × 0.02 of the way.
  EXPECT_NEAR(f.pos.y, 3.5f * 0.04f, kEps);
  // 3 x 0.02 = 0.06 of the 90 degrees, so 5.4 degrees after one frame.
  const float yaw = 90 * 0.06f;
  // The place is 4 behind the car along the damped yaw. The car's own height is left out of the
  // first term because the damped height is added separately.
  ExpectNear(f.pos, Vec3{10, 0, 0} - Quat::Euler(0, yaw, 0) * Vec3::Forward() * 4 + Vec3{0, f.pos.y, 0});
  ExpectNear(cam.transform().forward(), (car.transform().position() - f.pos).Normalized());
  for (int i = 0; i < 500; ++i) t.Frame();
  // A car heading 90 degrees faces +x, so 4 behind x = 10 is x = 6, and the height has settled at
  // 3.5.
  ExpectNear(cam.transform().position(), {6, 3.5f, 0}, 0.01f);
}

// Three cars and a follow camera without a target, so a target found after a frame was set by the
// script under test.
struct PlacedCars : test::TestWorld {
  std::vector<Ref<GameObject>> cars;
  GameObject& cam = world.CreateObject("cam");
  followTargetCar& follow = cam.AddComponent<followTargetCar>();
  PlacedCars() {
    for (int i = 0; i < 3; ++i) cars.emplace_back(&world.CreateObject("car" + std::to_string(i)));
  }
};

TEST(setTargetCar, FollowsTheStoredCarOnceAChoiceExists) {
  struct Case {
    int stored;  // -1: no key
    int car;     // -1: no target
  };
  // With three cars, index 3 is the first one past the end and has to leave the camera without a
  // target, as a missing key does.
  for (Case c : {Case{-1, -1}, Case{0, 0}, Case{2, 2}, Case{3, -1}}) {
    PlacedCars p;
    // Stored before the script is added, so the choice is there when it starts.
    if (c.stored >= 0) p.world.service<Prefs>().SetInt(keys::kCarIndex, c.stored);
    auto& s = p.cam.AddComponent<setTargetCar>();
    s.cars = p.cars;
    p.Frame();
    EXPECT_EQ(p.follow.target.get(), c.car < 0 ? nullptr : &p.cars[c.car]->transform()) << c.stored;
  }
}

TEST(selectCarScript, FollowsItsOwnCarIndexOnceAnyChoiceExists) {
  for (bool stored : {false, true}) {
    PlacedCars p;
    if (stored) p.world.service<Prefs>().SetInt(keys::kCarIndex, 0);
    GameObject& picker = p.world.CreateObject("picker");
    auto& s = picker.AddComponent<selectCarScript>();
    s.cars = p.cars;
    s.camera = &p.cam.AddComponent<Camera>();
    s.carIndex = 1;
    p.Frame();
    // The stored index is 0 but the script's own is 1, and car 1 is followed: the stored key
    // decides whether to follow, not whom.
    EXPECT_EQ(p.follow.target.get(), stored ? &p.cars[1]->transform() : nullptr);
  }
}

// In a tall window the square is as wide as the screen allows instead, still 10 pixels clear.
TEST(miniMapCameraControl, ASquareTheScreensHeightLess20InATallWindowItsWidth) {
  const struct {
    int w, h;
    // For 1280 x 720 the side is 720 - 20 = 700 and x is half the width less half the height, 640
    // - 360 = 280. For 720 x 1280 the side comes from the width, again 720 - 20 = 700, and x is 0.
    Rect square;
  } cases[] = {{1280, 720, {640 - 360, 10, 700, 700}}, {720, 1280, {0, 10, 700, 700}}};
  for (const auto& c : cases) {
    test::TestWorld t;
    auto& app = t.world.service<Application>();
    // The size is set before the first frame, in which the map camera works out its square.
    app.screenWidth = c.w;
    app.screenHeight = c.h;
    auto& cam = t.world.CreateObject("map").AddComponent<Camera>();
    cam.gameObject().AddComponent<miniMapCameraControl>();
    t.Frame();
    EXPECT_EQ(cam.pixelRect(), c.square) << c.w << "x" << c.h;
  }
}

TEST(miniMapCameraControl, MFreezesTheGameAndHidesTheHudUntilPressedAgain) {
  test::TestWorld t;
  GameObject& hud = t.world.CreateObject("hud");
  GameObject& g = t.world.CreateObject("map");
  auto& cam = g.AddComponent<Camera>();
  auto& map = g.AddComponent<miniMapCameraControl>();
  map.hud = &hud;
  // After its first frame the map is closed: its camera is off and the HUD is left showing.
  t.Frame();
  EXPECT_FALSE(cam.enabled());
  EXPECT_TRUE(hud.activeSelf());

  Input& in = t.world.service<Input>();
  // The key is down for one frame. The release is fed without a frame of its own, so the map sees
  // it in whichever frame runs next.
  auto pressM = [&] {
    in.FeedKey("m", true);
    t.Frame();
    in.FeedKey("m", false);
  };
  pressM();
  EXPECT_TRUE(map.isMapDisplay);
  EXPECT_TRUE(cam.enabled());
  EXPECT_FALSE(hud.activeSelf()) << "the map sits above the HUD";
  EXPECT_EQ(t.world.time().timeScale, 0);
  // With a time scale of 0 a frame adds nothing to the clock, so the two readings can be compared
  // exactly.
  const double frozen = t.world.time().time;
  for (int i = 0; i < 10; ++i) t.Frame();
  EXPECT_EQ(t.world.time().time, frozen) << "held down, M does not flip it again";
  // Frames still read input while the time scale is 0; otherwise the map could not be closed
  // again.
  pressM();
  EXPECT_FALSE(map.isMapDisplay);
  EXPECT_FALSE(cam.enabled());
  EXPECT_TRUE(hud.activeSelf());
  EXPECT_EQ(t.world.time().timeScale, 1);
}

}  // namespace
}  // namespace dw
