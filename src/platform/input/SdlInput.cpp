#include "platform/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/input/Input.h"

namespace dw {

namespace {
std::string KeyName(SDL_Keycode k) {
  std::string n = SDL_GetKeyName(k);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// Stick values inside the dead zone read as 0; the rest is rescaled so the edge of the dead
// zone is 0 and full tilt is 1 (no jump when the stick leaves the zone).
float Stick(Sint16 raw) {
  constexpr float dead = 0.2f;
  float v = std::max(-1.0f, raw / 32767.0f);
  float a = std::fabs(v);
  return a < dead ? 0.0f : Mathf::Sign(v) * (a - dead) / (1.0f - dead);
}
float Trigger(Sint16 raw) { return std::max(0.0f, raw / 32767.0f); }
}  // namespace

SdlInput::~SdlInput() {
  if (pad_) SDL_GameControllerClose(pad_);
  if (accel_) SDL_SensorClose(accel_);
}

Vec2 SdlInput::FromWindow(int x, int y) const {
  return {x * scale_, static_cast<float>(height_) - y * scale_};
}

int SdlInput::FingerId(int64_t f, bool allocate) {
  auto it = fingers_.find(f);
  if (it != fingers_.end()) return it->second;
  if (!allocate) return -1;
  // Ids stay small and are reused once free, as touch screens report them.
  int id = 1;
  for (bool taken = true; taken; ++id) {
    taken = false;
    for (auto& [k, v] : fingers_) taken |= v == id;
    if (!taken) break;
  }
  fingers_[f] = id;
  return id;
}

void SdlInput::BeginFrame() {
  mouseDelta_ = {};
  scroll_ = 0;
  if (!pad_) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_IsGameController(i) && (pad_ = SDL_GameControllerOpen(i))) break;
  }
  if (!accelTried_) {
    accelTried_ = true;
    for (int i = 0; i < SDL_NumSensors(); ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL && (accel_ = SDL_SensorOpen(i))) break;
  }
}

void SdlInput::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) break;
      input_.FeedKey(KeyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      input_.FeedMouse(FromWindow(e.motion.x, e.motion.y));
      mouseDelta_ += Vec2(e.motion.xrel * scale_, -e.motion.yrel * scale_);
      if (mouseTouch_) input_.FeedTouchMove(0, FromWindow(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      static const char* names[] = {"", "mouse 0", "mouse 2", "mouse 1", "mouse 3", "mouse 4"};
      if (e.button.button >= 1 && e.button.button <= 5) input_.FeedKey(names[e.button.button], down);
      if (e.button.button != SDL_BUTTON_LEFT || !input_.simulateMouseWithTouches) break;
      Vec2 p = FromWindow(e.button.x, e.button.y);
      if (down && !mouseTouch_) {
        input_.FeedTouchBegin(0, p);
        mouseTouch_ = true;
      } else if (!down && mouseTouch_) {
        input_.FeedTouchEnd(0, p);
        mouseTouch_ = false;
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      scroll_ += 0.1f * static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Vec2 p{e.tfinger.x * width_, (1.0f - e.tfinger.y) * height_};
      int id = FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) break;
      if (e.type == SDL_FINGERDOWN) input_.FeedTouchBegin(id, p);
      if (e.type == SDL_FINGERMOTION) input_.FeedTouchMove(id, p);
      if (e.type == SDL_FINGERUP) {
        input_.FeedTouchEnd(id, p);
        fingers_.erase(e.tfinger.fingerId);
      }
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && e.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_))) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
      }
      break;
    case SDL_WINDOWEVENT:
      // Focus loss swallows the button-up: end the mouse touch instead of leaving it held.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseTouch_) {
        input_.FeedTouchCancel(0);
        mouseTouch_ = false;
      }
      break;
    default:
      break;
  }
}

void SdlInput::EndFrame() {
  // Key events of this frame are applied by Input after the feeders; read SDL's own state so
  // the axes move in the same frame as the key.
  const Uint8* ks = SDL_GetKeyboardState(nullptr);
  auto key = [&](SDL_Scancode a, SDL_Scancode b) { return ks && (ks[a] || ks[b]); };
  float h = (key(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D) ? 1.0f : 0.0f) - (key(SDL_SCANCODE_LEFT, SDL_SCANCODE_A) ? 1.0f : 0.0f);
  float v = (key(SDL_SCANCODE_UP, SDL_SCANCODE_W) ? 1.0f : 0.0f) - (key(SDL_SCANCODE_DOWN, SDL_SCANCODE_S) ? 1.0f : 0.0f);
  // Down/S brakes as well as pulling the vertical axis back: the car controller ignores a
  // negative throttle, brakes on the brake axis and, once stopped, reverses on it.
  float brake = key(SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN) || key(SDL_SCANCODE_S, SDL_SCANCODE_S) ? 1.0f : 0.0f;
  if (pad_) {
    h += Stick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
    v += -Stick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
    v += Trigger(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) -
         Trigger(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_A)) brake = 1;
    brake = std::max(brake, Trigger(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
  }
  // A device axis is fed only when its value changes, so a value a script set holds until the
  // player actually touches that control.
  auto feed = [&](const char* name, float value) {
    value = Mathf::Clamp(value, -1.0f, 1.0f);
    auto [it, fresh] = lastFed_.try_emplace(name, 0.0f);
    if (fresh || it->second != value || value != 0.0f) input_.FeedAxis(name, value);
    it->second = value;
  };
  feed("Horizontal", h);
  feed("Vertical", v);
  feed("Brake", brake);
  feed("Mouse X", mouseDelta_.x * 0.1f);
  feed("Mouse Y", mouseDelta_.y * 0.1f);
  feed("Mouse ScrollWheel", scroll_);
  if (accel_) {
    float d[3] = {0, 0, 0};
    if (SDL_SensorGetData(accel_, d, 3) == 0)
      input_.FeedAcceleration(Vec3(d[0], d[1], d[2]) / SDL_STANDARD_GRAVITY);
  }
}

}  // namespace dw
