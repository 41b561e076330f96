#pragma once
// A car camera with several views the player steps through: chase views at a few distances,
// views from marker children of the car (cab, rear wheel, low corner), a view from the side,
// an overhead view and an orbit steered by the mouse (or circling by itself at the end of a
// game). It moves its own object after every per-frame update.
//
// In the arenas it sits on a second camera above the package's chase rig: stepping through
// the views with the on-screen camera button or the C key switches this camera on in turn for
// each of its views and, after the last one, off again so the rig's view shows.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class Camera;

class CarCameras : public Behaviour {
 public:
  // Modes as SetCamera numbers them; 7 (overhead) and 8 (orbit from 5 m) have no name.
  enum Mode { External, Onboard, Flybird, RearLeftWheel, BottomRight, Lateral, MouseOrbit, Overhead, OrbitReset };

  std::vector<std::string> Cameras{"external", "onboard", "flybird", "look at the rear left wheel",
                                   "bottom right", "lateral", "mouse orbit"};
  Ref<Transform> target;   // the car; when the scene leaves it empty, the player's spawned car
  Ref<Transform> mtarget;  // what is followed now: the car or one of its marker children
  float distance = 10;     // m behind the followed point (5 once started)
  float height = 2.5f;     // m above it (1 once started)
  float yawAngle = 0;      // degrees added to the car's heading
  float pitchAngle = -2.5f;  // m, raises or lowers the look-at point
  bool isGameOver = false;   // orbit by itself at half speed
  float rotationDamping = 3;  // 1/s, chase view's turn after the car
  bool locked = false;        // the camera sits on the followed point
  bool mapCamera = false;
  bool mouseOrbit = false;
  float xSpeed = 10, ySpeed = 10;    // degrees per unit of mouse axis
  float yMinLimit = -20, yMaxLimit = 80;  // degrees, orbit pitch
  float distanceMin = 4, distanceMax = 30;  // m, orbit distance
  float damping = 10;                       // 1/s, orbit rotation
  float x = 0, y = 0;                       // degrees, orbit yaw and pitch
  int i = 0;  // 4: the chase views look at the car itself
  float currentYawRotationAngle = 0, wantedYawRotationAngle = 0;  // degrees
  Ref<Transform> mTransform;

  // The view the camera button shows: -1 is the scene's own camera (this camera off), 0 and up
  // the modes named in Cameras.
  int cameraIndex = -1;
  // The scene's own camera: off while this one shows, so the frame is drawn once, not twice.
  Ref<Camera> sceneCamera;

  // m: the external view's camera over the top of the car it follows, and behind its rear.
  static constexpr float kExternalOverRoof = 0.5f, kExternalBehindRear = 3;

  void SetCamera(int index);
  static float ClampAngle(float angle, float min, float max);

  // The on-screen camera button (and the C key): the next view, after the last one the
  // scene's own camera again. Views from a marker the car does not carry are passed over,
  // since they would put the camera inside the car's origin.
  void CameraButtonClick();

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  static void Reflect(auto& t) {
    t.field("Cameras", &CarCameras::Cameras)
        .field("target", &CarCameras::target)
        .field("distance", &CarCameras::distance)
        .field("height", &CarCameras::height)
        .field("yawAngle", &CarCameras::yawAngle)
        .field("pitchAngle", &CarCameras::pitchAngle)
        .field("isGameOver", &CarCameras::isGameOver)
        .field("rotationDamping", &CarCameras::rotationDamping)
        .field("xSpeed", &CarCameras::xSpeed)
        .field("ySpeed", &CarCameras::ySpeed)
        .field("yMinLimit", &CarCameras::yMinLimit)
        .field("yMaxLimit", &CarCameras::yMaxLimit)
        .field("distanceMin", &CarCameras::distanceMin)
        .field("distanceMax", &CarCameras::distanceMax)
        .field("damping", &CarCameras::damping)
        .field("i", &CarCameras::i)
        .field("cameraIndex", &CarCameras::cameraIndex)
        .field("sceneCamera", &CarCameras::sceneCamera)
        .op("SetCamera", &CarCameras::SetCamera)
        .op("CameraButtonClick", &CarCameras::CameraButtonClick);
  }

  // The marker child a locked mode sits on: the last direct child of `car` tagged or named so.
  static Transform* Marker(const Transform& car, std::string_view name);
  static const char* MarkerOf(int mode);  // null for the modes without a marker

 private:
  void FindPlayerCar();
  void ShowView();
  void ReadOrbitAngles();
  void Orbit(float dt);
  void Chase(float dt);
};

}  // namespace dw
