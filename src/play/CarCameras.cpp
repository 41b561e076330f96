#include "play/CarCameras.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "game/DerbyRun.h"
#include "play/CarControl.h"

namespace dw {

DW_COMPONENT(CarCameras)

namespace {
// Euler angles come back in [0, 360); a camera tilted 10 degrees up reads 350. The orbit clamps
// its pitch to [yMinLimit, yMaxLimit], so it needs the signed reading (-10), or a camera that
// looked slightly up would snap to the top limit.
float SignedAngle(float a) { return a > 180.0f ? a - 360.0f : a; }
}  // namespace

float CarCameras::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return Mathf::Clamp(angle, min, max);
}

const char* CarCameras::MarkerOf(int mode) {
  switch (mode) {
    case Onboard: return "Main_Camera_OnBoard";
    case RearLeftWheel: return "Main_Camera_WheelRL";
    case BottomRight: return "Main_Camera_Bottom_Right";
    default: return nullptr;
  }
}

Transform* CarCameras::Marker(const Transform& car, std::string_view name) {
  Transform* found = nullptr;
  for (Transform* c : car.children())
    if (c->gameObject().name == name || c->gameObject().CompareTag(name)) found = c;
  return found;
}

void CarCameras::ReadOrbitAngles() {
  const Vec3 e = transform().eulerAngles();
  x = e.y;
  y = SignedAngle(e.x);
}

void CarCameras::SetCamera(int index) {
  mapCamera = false;
  mouseOrbit = false;
  Transform* car = target.get();
  if (!car) return;
  switch (index) {
    case External:
      locked = false;
      rotationDamping = 3;
      mtarget = car;
      // The truck's cab needs the camera far back and high to see past the trailer.
      if (car->gameObject().name == "Truck Cabin") {
        distance = 17;
        height = 10;
      } else {
        distance = 5;
        height = 1;
        // One metre over the origin put the camera level with a jeep's spare wheel, which
        // then filled the picture, and 5 m behind the origin of a bus is inside the bus: the
        // view rises until it looks over the roof and stands back clear of the rear.
        if (CarControl* control = car->gameObject().GetComponent<CarControl>()) {
          const Bounds& body = control->BodyBounds();
          height = std::max(height, control->RoofHeight() + kExternalOverRoof);
          distance = std::max(distance, -body.min().z + kExternalBehindRear);
        }
      }
      yawAngle = 0;
      pitchAngle = 0;
      break;
    case Onboard:
    case RearLeftWheel:
    case BottomRight:
      locked = true;
      if (Transform* m = Marker(*car, MarkerOf(index))) mtarget = m;
      yawAngle = pitchAngle = distance = height = 0;
      break;
    case Flybird:
      locked = false;
      rotationDamping = 3;
      mtarget = car;
      distance = 7;
      height = 1.8f;
      yawAngle = 0;
      pitchAngle = 0;
      break;
    case Lateral:
      locked = false;
      mtarget = car;
      distance = 5;
      height = 2;
      yawAngle = 90;
      pitchAngle = -2;
      break;
    case MouseOrbit:
      mouseOrbit = true;
      mtarget = car;
      if (distance < distanceMin || distance > distanceMax) distance = 5;
      ReadOrbitAngles();
      break;
    case Overhead:
      mapCamera = true;
      mtarget = car;
      distance = height = yawAngle = pitchAngle = 0;
      break;
    case OrbitReset:
      mouseOrbit = true;
      distance = 5;
      mtarget = car;
      ReadOrbitAngles();
      break;
    default:
      break;
  }
}

void CarCameras::Start() {
  distance = 5;
  height = 1;
  mtarget = target;
  mTransform = &transform();
  ShowView();
}

void CarCameras::FindPlayerCar() {
  DerbyRun* run = world().findService<DerbyRun>();
  if (!run || !run->playerCar) return;
  target = &run->playerCar->transform();
  mtarget = target;
  if (cameraIndex >= 0) SetCamera(cameraIndex);
}

void CarCameras::ShowView() {
  if (cameraIndex >= 0) SetCamera(cameraIndex);
  if (auto* cam = GetComponent<Camera>()) cam->SetEnabled(cameraIndex >= 0);
  if (sceneCamera) sceneCamera->SetEnabled(cameraIndex < 0);
}

void CarCameras::CameraButtonClick() {
  const int count = static_cast<int>(Cameras.size());
  int next = cameraIndex + 1;
  while (next < count && MarkerOf(next) && !(target && Marker(*target, MarkerOf(next)))) ++next;
  cameraIndex = next < count ? next : -1;
  ShowView();
}

void CarCameras::Update() {
  if (world().service<Input>().GetKeyDown("c")) CameraButtonClick();
}

void CarCameras::LateUpdate() {
  // The player's car is spawned by the scene setup, so the scene cannot name it.
  if (!target) FindPlayerCar();
  if (isGameOver) SetCamera(MouseOrbit);
  if (!mtarget) return;
  const float dt = time().deltaTime;
  if (mouseOrbit) {
    Orbit(dt);
  } else if (mapCamera) {
    const Vec3 own = transform().eulerAngles();
    const Vec3 at = mtarget->position();
    transform().SetPosition({at.x, transform().position().y, at.z});
    transform().SetEulerAngles({own.x, mtarget->eulerAngles().y, own.z});
  } else {
    Chase(dt);
  }
}

void CarCameras::Orbit(float dt) {
  Input& in = world().service<Input>();
  if (isGameOver) {
    world().time().timeScale = 0.5f;
    y = 30;
    x += 4.9f;  // per frame: the end-of-game orbit turns with the frame rate
  } else {
    x += in.GetAxis("Mouse X") * xSpeed;
    y = ClampAngle(y - in.GetAxis("Mouse Y") * ySpeed, yMinLimit, yMaxLimit);
  }
  const Quat rotation = Quat::Slerp(transform().rotation(), Quat::Euler(y, x, 0), dt * damping);
  if (!isGameOver)
    distance = Mathf::Clamp(distance - 5.0f * in.GetAxis("Mouse ScrollWheel"), distanceMin, distanceMax);
  transform().SetRotation(rotation);
  transform().SetPosition(rotation * Vec3{0, 0, -distance} + mtarget->position());
}

void CarCameras::Chase(float dt) {
  Transform& mt = *mtarget;
  const Vec3 at = mt.position();
  const Vec3 e = mt.eulerAngles();
  wantedYawRotationAngle = e.y + yawAngle;
  currentYawRotationAngle = Mathf::LerpAngle(transform().eulerAngles().y, wantedYawRotationAngle, rotationDamping * dt);
  Vec3 pos = at - (Quat::Euler(0, currentYawRotationAngle, 0) * Vec3::Forward()) * distance;
  if (locked) {
    transform().SetPosition(at);
    if (i == 4) {
      if (target) transform().LookAt(*target);
    } else {
      transform().SetEulerAngles({e.x, e.y + yawAngle, e.z});
    }
  } else {
    pos.y = at.y + height;
    transform().SetPosition(pos);
  }
  // In the locked views height and pitch are 0, so this point is the camera's own position and
  // the look-at keeps the marker's orientation set above.
  if (i != 4) transform().LookAt(at + Vec3{0, height + pitchAngle, 0});
}

}  // namespace dw
