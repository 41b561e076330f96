#pragma once
// Graphics quality levels 0 (fastest) to 5 (best). Each level is a set of real settings the
// renderer and the particle effects read every frame; changing the level takes effect on the
// next frame (anti-aliasing: the window's sample count is fixed when it is made, so a level
// only switches multisampling on or off within it).
//
// The level is one per process, not per world: it is the player's choice for the one window
// and device the process has, and the window's sample count is taken from it when the window
// is made, before any world runs. Tests that change it put kDefaultLevel back.
#include <string>
#include <vector>

namespace dw {

struct QualityLevel {
  std::string name;
  float drawDistance;   // m; objects farther from the camera than this are not drawn (cameras' far clip still applies)
  bool fog;             // distance fog (scene fog settings apply only when on)
  float particleScale;  // fraction of each effect's particle budget and emission rate
  int antiAliasing;     // multisample count: 0, 2, 4
  bool specular;        // per-pixel specular highlights and reflections
  float anisotropy;     // texture anisotropic filtering
  float shadowDistance; // m; 0 disables the ground contact shadows under cars
};

class QualitySettings {
 public:
  static constexpr int kDefaultLevel = 3;  // "Good"
  static const std::vector<QualityLevel>& levels();
  static const std::vector<std::string>& names();
  static int GetQualityLevel();
  // Clamped to 0..5.
  static void SetQualityLevel(int level);
  static const QualityLevel& current();
};

}  // namespace dw
