/*
 * Resolves named values and turns a material into GL state. Lookups go from the material's own
 * value to a fallback: the shader's declared default for floats and colours, the global table for
 * textures. SetPass runs those lookups for each property the pass uses, after setting the program,
 * blending, depth and culling. The shared error shader and black cube are rebuilt or refilled when
 * the context generation changes.
 */
#include "platform/render/Material.h"

#include <GL/glew.h>

#include "platform/render/Graphics.h"

namespace dw {

namespace {
// What a material with a missing shader draws with: loud magenta, so the mistake is seen.
const char* kErrorShader = R"(
#ifdef VERTEX
in vec3 in_Position;
uniform mat4 dw_Model, dw_View, dw_Proj;
void main() { gl_Position = dw_Proj * dw_View * dw_Model * vec4(in_Position, 1.0); }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";

std::shared_ptr<Shader> ErrorShader() {
  static std::shared_ptr<Shader> s;
  // Starts at a value the generation counter does not normally reach, and a change of context
  // compiles the shader again because the old program went with its context.
  static unsigned gen = ~0u;
  if (!s || gen != GraphicsDevice::generation()) {
    s = Shader::FromSource("error", kErrorShader);
    gen = GraphicsDevice::generation();
  }
  return s;
}

std::shared_ptr<Cubemap> BlackCube() {
  static auto c = [] {
    auto x = std::make_shared<Cubemap>(1, 0);
    x->name = "black cube";
    return x;
  }();
  // The cube object is made once, but its faces are filled only when a context is live, and again
  // for each new context.
  static unsigned filled = ~0u;
  if (GraphicsDevice::available() && filled != GraphicsDevice::generation()) {
    c->Fill(Color::Black());
    filled = GraphicsDevice::generation();
  }
  return c;
}

std::shared_ptr<Texture> NamedDefault(const std::string& n) {
  if (n == "black") return Texture2D::Black();
  if (n == "gray" || n == "grey") return Texture2D::Gray();
  return Texture2D::White();
}

unsigned TextureName(Texture& t) {
  if (auto* t2 = dynamic_cast<Texture2D*>(&t)) return t2->glTextureUpToDate();
  return t.glTexture();
}
}  // namespace

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  if (!shader_) shader_ = ErrorShader();
}

Material::Material(const std::string& shaderName) : Material(Shader::Find(shaderName)) {}

// Zero is a valid override; a negative value defers to the shader.
int Material::queue() const { return renderQueue >= 0 ? renderQueue : (shader_ ? shader_->renderQueue() : 2000); }

float Material::GetFloat(const std::string& n) const {
  if (auto it = floats_.find(n); it != floats_.end()) return it->second;
  // A default counts only if the shader declares the name as a float. Asking for a colour property
  // here gives 0.
  const ShaderProperty* p = shader_ ? shader_->FindProperty(n) : nullptr;
  return p && p->kind == ShaderProperty::Kind::Float ? p->value.r : 0.0f;
}

Color Material::GetColor(const std::string& n) const {
  if (auto it = colors_.find(n); it != colors_.end()) return it->second;
  const ShaderProperty* p = shader_ ? shader_->FindProperty(n) : nullptr;
  return p && p->kind == ShaderProperty::Kind::Color ? p->value : Color::White();
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& n) const {
  // A stored null counts as unset, so setting a texture to null brings the global one back.
  // HasProperty still reports the name as present.
  if (auto it = textures_.find(n); it != textures_.end() && it->second) return it->second;
  if (auto g = Graphics::GetGlobalTexture(n)) return g;
  return nullptr;
}

bool Material::HasProperty(const std::string& n) const {
  return floats_.count(n) || colors_.count(n) || textures_.count(n) || (shader_ && shader_->FindProperty(n));
}

Shader::Pass* Material::SetPass(int pass) {
  if (!shader_) return nullptr;
  Shader::Pass* p = shader_->GetPass(pass);
  // On a live device, a null result means that a working shader has no such pass, and callers then
  // skip the draw.
  if (!p) {
    // A shader that failed to compile draws as the error shader rather than not at all.
    if (!GraphicsDevice::available() || shader_->isSupported()) return nullptr;
    // The error pass returns early, with blend, depth and cull state as they were and no
    // properties set. Its source needs just the three matrices, which the caller supplies.
    auto err = ErrorShader();
    p = err ? err->GetPass(0) : nullptr;
    if (!p) return nullptr;
    glUseProgram(p->program);
    return p;
  }
  glUseProgram(p->program);

  switch (shader_->blend()) {
    case BlendMode::Off: glDisable(GL_BLEND); break;
    case BlendMode::Alpha: glEnable(GL_BLEND); glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case BlendMode::Additive: glEnable(GL_BLEND); glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case BlendMode::Multiply: glEnable(GL_BLEND); glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
  }
  glDepthMask(shader_->zwrite() ? GL_TRUE : GL_FALSE);
  // Less-or-equal lets a later pass over the same geometry draw at equal depth.
  glDepthFunc(shader_->ztestAlways() ? GL_ALWAYS : GL_LEQUAL);
  if (shader_->cull() == CullMode::Off) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(shader_->cull() == CullMode::Back ? GL_BACK : GL_FRONT);
  }

  // Units are handed out in property order to samplers the program uses. If the second of three
  // textures has no location, the first gets unit 0 and the third unit 1.
  int unit = 0;
  const auto& props = shader_->properties();
  for (size_t i = 0; i < props.size(); ++i) {
    // propertyLocation runs parallel to the shader's property list, so both are read with the same
    // index.
    int loc = p->propertyLocation[i];
    if (loc < 0) continue;
    const ShaderProperty& sp = props[i];
    switch (sp.kind) {
      case ShaderProperty::Kind::Float: glUniform1f(loc, GetFloat(sp.name)); break;
      case ShaderProperty::Kind::Color: {
        Color c = GetColor(sp.name);
        glUniform4f(loc, c.r, c.g, c.b, c.a);
        break;
      }
      case ShaderProperty::Kind::Texture:
      case ShaderProperty::Kind::Cube: {
        const bool cube = sp.kind == ShaderProperty::Kind::Cube;
        std::shared_ptr<Texture> t = GetTexture(sp.name);
        // A 2D texture cannot be bound to a cube target or the reverse, so a value of the wrong
        // kind is replaced by the default, just like a missing one.
        if (!t || t->isCube() != cube) t = cube ? std::static_pointer_cast<Texture>(BlackCube()) : NamedDefault(sp.texture);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, TextureName(*t));
        glUniform1i(loc, unit);
        ++unit;
        break;
      }
    }
  }
  // Code elsewhere binds textures without choosing a unit, so unit 0 is made active again.
  glActiveTexture(GL_TEXTURE0);
  return p;
}

}  // namespace dw
