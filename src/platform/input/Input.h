#pragma once
// What the player does this frame: touches, named axes, keys, the mouse and the device's
// acceleration. Device backends (SDL in the windowed host) and scripts feed it between frames
// through the Feed* calls; components read it during the frame. Touch positions are in pixels
// from the bottom-left corner of the screen.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/WorldSystem.h"
#include "platform/data/Reflection.h"

namespace dw {

class World;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;       // px from the bottom-left corner
  Vec2 deltaPosition;  // px since the last frame
  TouchPhase phase = TouchPhase::Began;
};

class Input : public WorldSystem {
 public:
  explicit Input(World& world) : world_(world) {}
  int order() const override { return -100; }

  // ---- reading ------------------------------------------------------------------------------
  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int i) const { return touches_.at(static_cast<size_t>(i)); }
  // The touches a FixedUpdate reads. Frames and fixed steps do not line up (at 60 fps one frame
  // in six runs no step, at 144 fps most frames run none), so a phase seen in a frame without a
  // step waits for the next step: every began, moved, ended and cancelled reaches the first step
  // after its frame exactly once, in order (a tap that began and ended between two steps shows
  // both), and fingers still down show as stationary in every later step.
  const std::vector<Touch>& stepTouches() const { return stepTouches_; }
  // A named axis in [-1, 1]; 0 for an axis nobody has set.
  float GetAxis(const std::string& name) const;
  // Keys by lower-case name: "escape", "m", "c", "f11", "space", "left shift", "up", "a".
  bool GetKey(const std::string& key) const { return !captured_ && held_.count(key) > 0; }
  bool GetKeyDown(const std::string& key) const { return !captured_ && down_.count(key) > 0; }
  bool GetKeyUp(const std::string& key) const { return !captured_ && up_.count(key) > 0; }
  // In g (1 = gravity); x to the right of the screen, y up it, z out of it toward the player.
  Vec3 acceleration() const { return acceleration_; }
  Vec2 mousePosition() const { return mousePosition_; }
  bool mousePresent() const { return mousePresent_; }
  // Set when touches are synthesised from the left mouse button.
  bool simulateMouseWithTouches = true;

  // ---- capture (whatever covers the whole screen: a full-screen ad) ---------------------------
  // While captured, touches() and the keys read as empty, so nothing under the cover is
  // pressed. A finger that was down when the capture began, or landed during it, stays hidden
  // until it lifts: the game never sees half a touch. The coverer reads allTouches().
  void SetCaptured(bool captured);
  bool captured() const { return captured_; }
  const std::vector<Touch>& allTouches() const { return allTouches_; }

  // ---- feeding (device backends and scripts, between frames) --------------------------------
  void FeedTouchBegin(int fingerId, Vec2 pos);
  void FeedTouchMove(int fingerId, Vec2 pos);
  void FeedTouchEnd(int fingerId, Vec2 pos);
  void FeedTouchCancel(int fingerId);
  void FeedKey(const std::string& key, bool down);
  // Holds until set again. Device backends call it every frame; scripts when it changes.
  void FeedAxis(const std::string& name, float value);
  void FeedAcceleration(Vec3 g) { acceleration_ = g; }
  void FeedMouse(Vec2 pos) {
    mousePresent_ = true;
    mousePosition_ = pos;
  }
  // Called at the start of every PollInput (device backends poll their events here).
  void AddFeeder(std::function<void(Input&)> feeder) { feeders_.push_back(std::move(feeder)); }

  // Scripted input, by frame number (World time().frameCount): the callback runs just before
  // that frame's input is taken. A JSON script is
  //   { "frames": [ { "frame": 10, "axes": { "Vertical": 1 }, "keysDown": ["escape"],
  //                   "keysUp": ["escape"],
  //                   "touches": [ { "id": 0, "phase": "began", "x": 100, "y": 50 } ] } ] }
  // where a touch phase is "began", "moved", "ended" or "canceled".
  void Script(long frame, std::function<void(Input&)> action);
  // Throws DataError naming `file` on a malformed script.
  void LoadScript(const Json& script, const std::string& file);

  void PollInput() override;
  void FixedStep(float dt) override;

 private:
  struct Event {
    enum Kind { Begin, Move, End, Cancel } kind;
    int id;
    Vec2 pos;
  };
  void QueueForStep();
  void ApplyCapture();

  World& world_;
  std::vector<Touch> allTouches_;
  std::vector<Touch> touches_;  // allTouches_ without the captured fingers
  std::vector<Touch> stepTouches_;
  bool captured_ = false;
  std::set<int> hiddenFingers_;
  std::vector<Event> events_;
  std::map<std::string, float> axes_;
  std::set<std::string> held_, down_, up_;
  std::vector<std::pair<std::string, bool>> keyEvents_;
  Vec3 acceleration_{0, 0, -1};
  Vec2 mousePosition_;
  bool mousePresent_ = false;
  std::vector<std::function<void(Input&)>> feeders_;
  std::multimap<long, std::function<void(Input&)>> script_;
};

}  // namespace dw
