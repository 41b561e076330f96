#pragma once
// A shader with named property values: floats, colours and textures ("_Color", "_MainTex",
// "_IllumAmount", "blurSize"...). A property the material does not set reads as the global
// shader texture of that name (textures only) or the shader's declared default.
//
// Materials are shared: every renderer naming the same material file draws with the same
// object, so changing a property changes them all (paint fades work that way). Copy one to
// tint a single object.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/Math.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace dw {

class Material {
 public:
  explicit Material(std::shared_ptr<Shader> shader);
  // Named shader from data/shaders; an unknown name gives the "error" look (magenta unlit).
  explicit Material(const std::string& shaderName);
  Material(const Material& o) = default;
  Material& operator=(const Material&) = default;

  std::string name;
  const std::shared_ptr<Shader>& shader() const { return shader_; }
  // -1: the shader's queue.
  int renderQueue = -1;
  int queue() const;

  void SetFloat(const std::string& n, float v) { floats_[n] = v; }
  void SetInt(const std::string& n, int v) { floats_[n] = static_cast<float>(v); }
  void SetColor(const std::string& n, Color c) { colors_[n] = c; }
  void SetTexture(const std::string& n, std::shared_ptr<Texture> t) { textures_[n] = std::move(t); }
  float GetFloat(const std::string& n) const;
  Color GetColor(const std::string& n) const;
  std::shared_ptr<Texture> GetTexture(const std::string& n) const;
  // Set on this material or declared by its shader.
  bool HasProperty(const std::string& n) const;

  Color color() const { return GetColor("_Color"); }
  void SetColor(Color c) { SetColor("_Color", c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }

  int passCount() const { return shader_ ? shader_->passCount() : 0; }
  // Makes the pass current: program, render state and every property. Returns the pass (so the
  // caller can set per-object uniforms) or null on the null device / missing pass.
  Shader::Pass* SetPass(int pass);

 private:
  std::shared_ptr<Shader> shader_;
  std::unordered_map<std::string, float> floats_;
  std::unordered_map<std::string, Color> colors_;
  std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace dw
