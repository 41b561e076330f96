#pragma once
// GLSL programs from data/shaders/NAME.glsl. One file holds every stage and pass: it is
// compiled once per pass and stage with VERTEX or FRAGMENT and PASS (0, 1, ...) defined, under
// "#version 330 core". Lines starting with "#pragma" describe the shader to the engine:
//
//   #pragma passes 2                      number of passes (default 1)
//   #pragma queue 3000                    draw order; 3000 and up draw after opaque geometry, back to front
//   #pragma blend alpha|add|multiply|off  #pragma zwrite off   #pragma ztest always   #pragma cull off|front
//   #pragma property _Color color 1 1 1 1 a material property with its default
//   #pragma property blurSize float 0.01
//   #pragma property _MainTex texture white|black|gray
//   #pragma property _Cube cube black     (a cube texture; global shader textures fill unset ones)
//
// Vertex inputs: location 0 position, 1 normal, 2 uv, 3 colour. The engine sets these uniforms
// when a shader declares them: dw_Model, dw_View, dw_Proj, dw_NormalMatrix (mat3), dw_CameraPos,
// dw_LightDir (towards the light), dw_LightColor, dw_Ambient, dw_FogColor, dw_FogParams (start,
// end, on, 0), dw_Time, dw_Quality (specular on, 0, 0, 0).
//
// The shaders found by name and their search root are one per process: the programs belong to
// the process's one GL context. Each world's asset loader points the root at its own data
// folder when it starts; changing the root empties the cache, so a folder's shaders are never
// served for another's.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"

namespace dw {

enum class BlendMode { Off, Alpha, Additive, Multiply };
enum class CullMode { Back, Front, Off };

struct ShaderProperty {
  enum class Kind { Float, Color, Texture, Cube };
  std::string name;
  Kind kind = Kind::Float;
  Color value;                // a float property keeps its default in value.r
  std::string texture;        // "white", "black" or "gray"
};

class Shader {
 public:
  // The most passes "#pragma passes" may ask for.
  static constexpr int kMaxPasses = 8;
  // Engine uniforms a pass may declare, by slot.
  enum Builtin { kModel, kView, kProj, kNormalMatrix, kCameraPos, kLightDir, kLightColor, kAmbient, kFogColor,
                 kFogParams, kTime, kQuality, kBuiltinCount };

  // From data/shaders/NAME.glsl under the search root; null with one log line when the file is
  // missing or (with a device) does not compile. Shaders are shared by name.
  static std::shared_ptr<Shader> Find(const std::string& name);
  // From source text (tests, generated shaders). files names the source strings that "#line"
  // directives in the text refer to, so compile errors name them (Find passes the shader's
  // file and its includes).
  static std::shared_ptr<Shader> FromSource(const std::string& name, const std::string& source, std::string* error = nullptr,
                                            std::vector<std::string> files = {});
  static void SetSearchRoot(const std::string& dataDir);

  const std::string& name() const { return name_; }
  int passCount() const { return passCount_; }
  int renderQueue() const { return queue_; }
  BlendMode blend() const { return blend_; }
  bool zwrite() const { return zwrite_; }
  bool ztestAlways() const { return ztestAlways_; }
  CullMode cull() const { return cull_; }
  const std::vector<ShaderProperty>& properties() const { return properties_; }
  const ShaderProperty* FindProperty(const std::string& n) const;
  // Always true on the null device (nothing is compiled there).
  bool isSupported() const { return supported_; }

  // ---- the renderer's side ----------------------------------------------------------------
  struct Pass {
    unsigned program = 0;
    std::array<int, kBuiltinCount> builtin{};
    std::vector<int> propertyLocation;  // by index into properties()
    unsigned cameraStamp = 0;           // which camera render last set the per-camera uniforms
  };
  // Compiles on first use for the current device generation; null on the null device or if
  // the pass does not exist.
  Pass* GetPass(int pass);

 private:
  bool Parse(const std::string& source, std::string* error);
  bool Compile(std::string* error);

  std::string name_, source_;
  std::vector<std::string> files_;  // the source strings' files, the shader's own first
  int passCount_ = 1;
  int queue_ = 2000;
  BlendMode blend_ = BlendMode::Off;
  bool zwrite_ = true, ztestAlways_ = false;
  CullMode cull_ = CullMode::Back;
  std::vector<ShaderProperty> properties_;
  std::vector<Pass> passes_;
  unsigned generation_ = 0;
  bool supported_ = true;
};

}  // namespace dw
