#pragma once
// Lighting and fog. A scene has one sun (the first enabled directional Light; it shines along
// its object's forward axis) and one RenderSettings (ambient light and distance fog); without
// them a soft default light and no fog apply.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace dw {

enum class LightType { Directional = 1 };

class Light : public Behaviour {
 public:
  LightType type = LightType::Directional;
  Color color = Color::White();
  float intensity = 1.0f;

  static void Reflect(auto& t) {
    t.field("type", &Light::type).field("color", &Light::color).field("intensity", &Light::intensity);
  }
  void OnEnable() override;
  void OnDisable() override;
};

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

class RenderSettings : public Behaviour {
 public:
  Color ambientLight{0.35f, 0.37f, 0.42f, 1};
  bool fog = false;
  Color fogColor{0.5f, 0.55f, 0.6f, 1};
  FogMode fogMode = FogMode::Linear;
  float fogStartDistance = 30;  // m (linear)
  float fogEndDistance = 300;   // m (linear)
  float fogDensity = 0.01f;     // 1/m (exponential modes)

  static void Reflect(auto& t) {
    t.field("ambientLight", &RenderSettings::ambientLight)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogMode", &RenderSettings::fogMode)
        .field("fogStartDistance", &RenderSettings::fogStartDistance)
        .field("fogEndDistance", &RenderSettings::fogEndDistance)
        .field("fogDensity", &RenderSettings::fogDensity);
  }
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace dw
