/*
 * Turns fed device and script events into one consistent picture of touches and keys per frame,
 * and a second one for fixed steps. Feed calls queue touches and keys; PollInput drains them into
 * allTouches_ and the key sets. ApplyCapture then filters allTouches_ into touches_, and
 * QueueForStep folds touches_ into stepTouches_, which gathers across frames until FixedStep
 * resets it. Axes bypass the queues and change as soon as they are fed.
 */
#include "platform/input/Input.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/data/FieldCodecs.h"

namespace dw {

float Input::GetAxis(const std::string& name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::FeedTouchBegin(int id, Vec2 pos) { events_.push_back({Event::Begin, id, pos}); }
void Input::FeedTouchMove(int id, Vec2 pos) { events_.push_back({Event::Move, id, pos}); }
void Input::FeedTouchEnd(int id, Vec2 pos) { events_.push_back({Event::End, id, pos}); }
void Input::FeedTouchCancel(int id) { events_.push_back({Event::Cancel, id, {}}); }
void Input::FeedKey(const std::string& key, bool down) { keyEvents_.emplace_back(key, down); }
void Input::FeedAxis(const std::string& name, float value) { axes_[name] = Mathf::Clamp(value, -1.0f, 1.0f); }

// Filters again at once, so touches() can change in the middle of a frame without waiting for
// PollInput.
void Input::SetCaptured(bool captured) {
  if (captured && !captured_)
    for (const Touch& t : allTouches_) hiddenFingers_.insert(t.fingerId);
  captured_ = captured;
  ApplyCapture();
}

void Input::ApplyCapture() {
  touches_.clear();
  for (const Touch& t : allTouches_) {
    if (captured_) hiddenFingers_.insert(t.fingerId);
    if (!hiddenFingers_.count(t.fingerId)) touches_.push_back(t);
  }
  // Entries already waiting for a fixed step go too, or a step would still see a finger that
  // capture has hidden.
  std::erase_if(stepTouches_, [&](const Touch& t) { return hiddenFingers_.count(t.fingerId) > 0; });
  // A hidden finger is seen again once it has lifted: its next touch is a new one.
  std::erase_if(hiddenFingers_, [&](int id) {
    // Filtering comes first, so the Ended or Canceled entry that frees a finger is itself left out
    // of touches_.
    auto it = std::find_if(allTouches_.begin(), allTouches_.end(), [&](const Touch& t) { return t.fingerId == id; });
    return it == allTouches_.end() ||
           (!captured_ && (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled));
  });
}

// The action runs only in a PollInput that sees exactly this frame count. Several actions for one
// frame run in the order they were added.
void Input::Script(long frame, std::function<void(Input&)> action) { script_.emplace(frame, std::move(action)); }

// Actions are scheduled while the script is being read, so those from entries before a malformed
// one are already in script_ when loading fails.
void Input::LoadScript(const Json& s, const std::string& file) {
  LoadContext ctx{world_, file, {}, {}, nullptr, {}};
  if (!s.is_object() || !s.contains("frames") || !s["frames"].is_array())
    ctx.Fail("/frames", "expected an array of frames");
  for (size_t i = 0; i < s["frames"].size(); ++i) {
    const Json& f = s["frames"][i];
    std::string p = "/frames/" + std::to_string(i);
    if (!f.is_object()) ctx.Fail(p, "expected an object, got " + DescribeJson(f));
    int frame = 0;
    // This has to precede the lookup below, because indexing a const Json needs the key to exist.
    if (!f.contains("frame")) ctx.Fail(p + "/frame", "missing");
    FieldCodec<int>::Read(f["frame"], frame, ctx, p + "/frame");
    for (auto it = f.begin(); it != f.end(); ++it) {
      std::string k = it.key(), kp = p + "/" + k;
      const Json& v = it.value();
      if (k == "frame") continue;
      if (k == "axes") {
        if (!v.is_object()) ctx.Fail(kp, "expected an object of axis values");
        for (auto a = v.begin(); a != v.end(); ++a) {
          float x = 0;
          FieldCodec<float>::Read(a.value(), x, ctx, kp + "/" + a.key());
          Script(frame, [name = a.key(), x](Input& in) { in.FeedAxis(name, x); });
        }
      } else if (k == "keysDown" || k == "keysUp") {
        std::vector<std::string> keys;
        FieldCodec<std::vector<std::string>>::Read(v, keys, ctx, kp);
        bool down = k == "keysDown";
        Script(frame, [keys, down](Input& in) {
          for (auto& key : keys) in.FeedKey(key, down);
        });
      } else if (k == "touches") {
        if (!v.is_array()) ctx.Fail(kp, "expected an array of touches");
        for (size_t t = 0; t < v.size(); ++t) {
          const Json& tj = v[t];
          std::string tp = kp + "/" + std::to_string(t);
          int id = 0;
          float x = 0, y = 0;
          std::string phase;
          if (!tj.is_object()) ctx.Fail(tp, "expected a touch object");
          // An absent id, x or y reads as 0. Finger 0 is also the one SdlInput uses for the mouse.
          FieldCodec<int>::Read(tj.value("id", Json(0)), id, ctx, tp + "/id");
          FieldCodec<float>::Read(tj.value("x", Json(0)), x, ctx, tp + "/x");
          FieldCodec<float>::Read(tj.value("y", Json(0)), y, ctx, tp + "/y");
          FieldCodec<std::string>::Read(tj.value("phase", Json("")), phase, ctx, tp + "/phase");
          Vec2 pos{x, y};
          if (phase == "began")
            Script(frame, [id, pos](Input& in) { in.FeedTouchBegin(id, pos); });
          else if (phase == "moved")
            Script(frame, [id, pos](Input& in) { in.FeedTouchMove(id, pos); });
          else if (phase == "ended")
            Script(frame, [id, pos](Input& in) { in.FeedTouchEnd(id, pos); });
          else if (phase == "canceled")
            Script(frame, [id](Input& in) { in.FeedTouchCancel(id); });
          else
            ctx.Fail(tp + "/phase", "expected \"began\", \"moved\", \"ended\" or \"canceled\"");
        }
      } else {
        ctx.Fail(kp, "unknown field of a script frame");
      }
    }
  }
}

void Input::QueueForStep() {
  for (const Touch& t : touches_) {
    // Searched from the back because one finger can have several entries waiting, and only its
    // newest may be changed without upsetting their order.
    auto last = std::find_if(stepTouches_.rbegin(), stepTouches_.rend(), [&](const Touch& s) { return s.fingerId == t.fingerId; });
    const bool found = last != stepTouches_.rend();
    // Only a stationary or moved entry still waiting may be merged into: a began, ended or
    // cancelled one must reach the step as it was.
    const bool mergeable = found && (last->phase == TouchPhase::Stationary || last->phase == TouchPhase::Moved);
    switch (t.phase) {
      case TouchPhase::Stationary:
        if (!found) stepTouches_.push_back(t);
        break;
      case TouchPhase::Moved:
        // Moves of 3 px and 4 px in two frames without a step become one Moved entry of 7 px.
        // After a waiting Began, the first move gets its own entry and later ones merge into that.
        if (mergeable) {
          last->deltaPosition += t.deltaPosition;
          last->position = t.position;
          last->phase = TouchPhase::Moved;
        } else {
          stepTouches_.push_back(t);
        }
        break;
      default:
        // An end that follows a waiting Moved is appended, so the step still gets that travel
        // before the lift.
        if (found && last->phase == TouchPhase::Stationary)
          *last = t;  // the placeholder of a finger held since the last step
        else
          stepTouches_.push_back(t);
    }
  }
}

void Input::FixedStep(float) {
  // What the step saw is spent; fingers still down carry over as stationary.
  stepTouches_.clear();
  for (const Touch& t : touches_) {
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    // The delta is zero because the step already had the movement: a second step in the same frame
    // must not apply it twice.
    stepTouches_.push_back({t.fingerId, t.position, {}, TouchPhase::Stationary});
  }
}

void Input::PollInput() {
  for (auto& f : feeders_) f(*this);
  long frame = world_.time().frameCount;
  // Scripts run after the feeders, so an axis set by both keeps the script's value this frame.
  // Both run before the queues are drained, so what they feed counts at once.
  for (auto [it, end] = script_.equal_range(frame); it != end; ++it) it->second(*this);

  // A touch that ended or was cancelled last frame is gone now; the rest hold still unless an
  // event below moves them.
  allTouches_.erase(std::remove_if(allTouches_.begin(), allTouches_.end(),
                                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                 allTouches_.end());
  for (Touch& t : allTouches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  std::vector<Event> later;
  for (const Event& e : events_) {
    auto it = std::find_if(allTouches_.begin(), allTouches_.end(), [&](const Touch& t) { return t.fingerId == e.id; });
    switch (e.kind) {
      case Event::Begin:
        if (it != allTouches_.end()) {
          later.push_back(e);  // the same finger lifted and landed again within one frame
          break;
        }
        allTouches_.push_back({e.id, e.pos, {}, TouchPhase::Began});
        break;
      case Event::Move:
        if (it == allTouches_.end()) break;
        // Moves within a frame add up: from x = 10, moves to 14 and then 20 give a delta of 4 + 6
        // = 10.
        it->deltaPosition += e.pos - it->position;
        it->position = e.pos;
        // A finger that lands and moves in one frame stays Began, with the newer position and a
        // nonzero delta, so readers don't miss the landing.
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
        break;
      case Event::End:
      case Event::Cancel:
        if (it == allTouches_.end()) break;
        // A touch that began this frame is seen as begun first; its end comes next frame.
        if (it->phase == TouchPhase::Began) {
          later.push_back(e);
          break;
        }
        // A cancel event carries no position, so the touch keeps its last known one.
        if (e.kind == Event::End) {
          it->deltaPosition += e.pos - it->position;
          it->position = e.pos;
        }
        it->phase = e.kind == Event::End ? TouchPhase::Ended : TouchPhase::Canceled;
        break;
    }
  }
  events_ = std::move(later);
  // Must come before QueueForStep, which reads the touches_ rebuilt here.
  ApplyCapture();
  QueueForStep();

  // The edge sets last one frame. A key pressed and released within it lands in both down_ and up_
  // but not in held_, and a repeated press of a held key makes no new edge.
  down_.clear();
  up_.clear();
  for (auto& [key, isDown] : keyEvents_) {
    if (isDown && !held_.count(key)) {
      held_.insert(key);
      down_.insert(key);
    } else if (!isDown && held_.count(key)) {
      held_.erase(key);
      up_.insert(key);
    }
  }
  keyEvents_.clear();
}

}  // namespace dw
