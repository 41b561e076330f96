#pragma once
// Car bodies made from a few sizes rather than drawn: a rounded body shell the wheels tuck
// into, a cabin whose windscreen and rear window lean in, and a wheel. The shell is divided finely
// (about 10 cm cells) so a dent around a contact moves a visible patch of it.
//
// Car space: x right, y up, z forward; the origin is on the ground under the car's centre.
#include <array>
#include <memory>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderCodecs.h"

namespace dw {

class Material;

struct CarBodySpec {
  float length = 4.2f;           // m, bumper to bumper
  float width = 1.8f;            // m
  float bodyHeight = 0.65f;      // m, from the bottom of the shell to the waistline
  float groundClearance = 0.3f;  // m
  float cornerRadius = 0.18f;    // m, rounding of the shell's edges
  float cabinLength = 2.0f;      // m, at the roof line's base
  float cabinHeight = 0.55f;     // m
  float cabinOffset = -0.25f;    // m along z of the cabin's centre from the car's
  float cabinTaper = 0.3f;       // fraction the roof is shorter and narrower than the cabin's base
  float wheelRadius = 0.36f;     // m
  float wheelWidth = 0.26f;      // m
  float wheelBase = 2.6f;        // m, front to rear axle
  float track = 1.55f;           // m, left to right wheel centre
  float cellSize = 0.1f;         // m, target edge length of the shell's cells

  static void Reflect(auto& t) {
    t.field("length", &CarBodySpec::length)
        .field("width", &CarBodySpec::width)
        .field("bodyHeight", &CarBodySpec::bodyHeight)
        .field("groundClearance", &CarBodySpec::groundClearance)
        .field("cornerRadius", &CarBodySpec::cornerRadius)
        .field("cabinLength", &CarBodySpec::cabinLength)
        .field("cabinHeight", &CarBodySpec::cabinHeight)
        .field("cabinOffset", &CarBodySpec::cabinOffset)
        .field("cabinTaper", &CarBodySpec::cabinTaper)
        .field("wheelRadius", &CarBodySpec::wheelRadius)
        .field("wheelWidth", &CarBodySpec::wheelWidth)
        .field("wheelBase", &CarBodySpec::wheelBase)
        .field("track", &CarBodySpec::track)
        .field("cellSize", &CarBodySpec::cellSize);
  }
};

class CarBodyGenerator {
 public:
  static std::shared_ptr<Mesh> Body(const CarBodySpec& s);
  static std::shared_ptr<Mesh> Cabin(const CarBodySpec& s);
  // Axle along x, centred on the origin.
  static std::shared_ptr<Mesh> Wheel(const CarBodySpec& s);
  // Wheel centres in car space: front left, front right, rear left, rear right.
  static std::array<Vec3, 4> WheelPositions(const CarBodySpec& s);
};

// Builds a generated car under its object when it wakes: children "body", "cabin" and
// "wheelFL", "wheelFR", "wheelRL", "wheelRR", each with a MeshFilter and a MeshRenderer. The
// body and cabin meshes are shared by every car with the same sizes until one dents (the
// filter then makes its own copy).
class GeneratedCarBody : public Behaviour {
 public:
  CarBodySpec sizes;
  std::shared_ptr<Material> paint;   // body
  std::shared_ptr<Material> cabin;   // cabin (glass and pillars)
  std::shared_ptr<Material> wheels;  // tyres

  static void Reflect(auto& t) {
    t.field("sizes", &GeneratedCarBody::sizes)
        .field("paint", &GeneratedCarBody::paint)
        .field("cabin", &GeneratedCarBody::cabin)
        .field("wheels", &GeneratedCarBody::wheels);
  }
  void Awake() override;
  bool built() const { return built_; }

 private:
  bool built_ = false;
};

}  // namespace dw
