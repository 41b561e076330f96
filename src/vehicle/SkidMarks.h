#pragma once
// Lays skid marks where a car's wheels slide. A mark is one flat strip from where the wheel
// was when the last mark ended to where it is now, laid once the wheel has slid `spacing`
// metres, so a long slide leaves a chain of strips, not one object per wheel per step. The
// strips come from a pool of at most `poolSize` per car: a strip whose life is over
// (destroySkidmark) is switched off and laid again later; with none free the oldest moves.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace dw {

class WheelCollider;

class SkidMarks : public Behaviour {
 public:
  std::string markTemplate = "skidmark";  // template of one strip: a 1 m square facing up
  float slideSpeed = 3.0f;  // m/s of slide that marks the road
  float spacing = 0.6f;     // m of slide per strip
  float width = 0.25f;      // m
  int poolSize = 40;        // strips per car

  int marksLaid() const { return laid_; }
  const std::vector<Ref<GameObject>>& pool() const { return pool_; }

  void Start() override;
  void FixedUpdate() override;

  static void Reflect(auto& t) {
    t.field("markTemplate", &SkidMarks::markTemplate)
        .field("slideSpeed", &SkidMarks::slideSpeed)
        .field("spacing", &SkidMarks::spacing)
        .field("width", &SkidMarks::width)
        .field("poolSize", &SkidMarks::poolSize);
  }

 private:
  struct Track {
    Ref<WheelCollider> wheel;
    bool sliding = false;
    Vec3 from;  // where the strip being laid begins
  };
  void Lay(Vec3 from, Vec3 to, Vec3 normal);
  GameObject* FreeMark();

  std::vector<Track> tracks_;
  std::vector<Ref<GameObject>> pool_;
  size_t next_ = 0;  // the oldest strip, reused when none is free
  int laid_ = 0;
};

}  // namespace dw
