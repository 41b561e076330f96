#include "platform/render/Shader.h"

#include <GL/glew.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/DataFiles.h"
#include "platform/render/GraphicsDevice.h"

namespace dw {

namespace {
std::string& SearchRoot() {
  static std::string root = DataFiles().root().string();
  return root;
}
std::unordered_map<std::string, std::shared_ptr<Shader>>& Cache() {
  static std::unordered_map<std::string, std::shared_ptr<Shader>> c;
  return c;
}

const char* kBuiltinNames[Shader::kBuiltinCount] = {"dw_Model",    "dw_View",      "dw_Proj",     "dw_NormalMatrix",
                                                    "dw_CameraPos", "dw_LightDir", "dw_LightColor", "dw_Ambient",
                                                    "dw_FogColor", "dw_FogParams", "dw_Time",     "dw_Quality"};

unsigned CompileStage(GLenum stage, const std::string& src, std::string& log) {
  unsigned s = glCreateShader(stage);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

void Shader::SetSearchRoot(const std::string& dataDir) {
  if (SearchRoot() != dataDir) Cache().clear();
  SearchRoot() = dataDir;
}

namespace {
// Replaces each "#pragma include NAME" line by data/shaders/include/NAME.glsl, so stages that
// several shaders share are written once. NAME is a plain file name; includes may nest a few
// levels. False with the reason on a missing or bad include.
bool ExpandIncludes(const std::string& root, std::string& source, std::string& error, int depth = 0) {
  std::istringstream in(source);
  std::string line, out;
  bool changed = false;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string hash, word, name;
    ls >> hash >> word >> name;
    if (hash != "#pragma" || word != "include") {
      out += line + "\n";
      continue;
    }
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos) {
      error = "include \"" + name + "\": expected a plain file name";
      return false;
    }
    if (depth >= 4) {
      error = "include \"" + name + "\": nested too deep";
      return false;
    }
    std::ifstream f(root + "/shaders/include/" + name + ".glsl");
    if (!f) {
      error = "include \"" + name + "\": no data/shaders/include/" + name + ".glsl";
      return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    std::string part = ss.str();
    if (!ExpandIncludes(root, part, error, depth + 1)) return false;
    out += part;
    if (!part.empty() && part.back() != '\n') out += "\n";
    changed = true;
  }
  if (changed) source = std::move(out);
  return true;
}
}  // namespace

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::string file = SearchRoot() + "/shaders/" + name + ".glsl";
  std::ifstream in(file);
  if (!in) {
    Log::Error("data/shaders/" + name + ".glsl: no such shader");
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string err;
  std::string source = ss.str();
  if (!ExpandIncludes(SearchRoot(), source, err)) {
    Log::Error("data/shaders/" + name + ".glsl: " + err);
    return nullptr;
  }
  auto s = FromSource(name, source, &err);
  if (!s) {
    Log::Error("data/shaders/" + name + ".glsl: " + err);
    return nullptr;
  }
  cache[name] = s;
  return s;
}

std::shared_ptr<Shader> Shader::FromSource(const std::string& name, const std::string& source, std::string* error) {
  auto s = std::make_shared<Shader>();
  s->name_ = name;
  if (!s->Parse(source, error)) return nullptr;
  // Compiling now reports errors where the shader is asked for; the null device compiles nothing.
  if (GraphicsDevice::available() && !s->Compile(error)) return nullptr;
  return s;
}

const ShaderProperty* Shader::FindProperty(const std::string& n) const {
  for (auto& p : properties_)
    if (p.name == n) return &p;
  return nullptr;
}

bool Shader::Parse(const std::string& source, std::string* error) {
  std::istringstream in(source);
  std::string line, out;
  int lineNo = 0;
  auto fail = [&](const std::string& m) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + m;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream ls(line);
    std::string hash, word;
    ls >> hash >> word;
    if (hash != "#pragma") {
      out += line + "\n";
      continue;
    }
    out += "\n";  // keeps the compiler's line numbers equal to the file's
    std::string a;
    ls >> a;
    if (word == "passes") {
      // Each pass is a program compiled and drawn: a handful is all any material uses, and a
      // huge count would ask for gigabytes of empty passes.
      int n = 0;
      const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
      if (ec != std::errc() || end != a.data() + a.size() || n < 1 || n > kMaxPasses)
        return fail("passes: expected a whole number from 1 to " + std::to_string(kMaxPasses) + ", got \"" +
                    ClipForMessage(a) + "\"");
      passCount_ = n;
    } else if (word == "queue") {
      queue_ = std::atoi(a.c_str());
    } else if (word == "blend") {
      blend_ = a == "alpha" ? BlendMode::Alpha : a == "add" ? BlendMode::Additive : a == "multiply" ? BlendMode::Multiply : BlendMode::Off;
    } else if (word == "zwrite") {
      zwrite_ = a != "off";
    } else if (word == "ztest") {
      ztestAlways_ = a == "always";
    } else if (word == "cull") {
      cull_ = a == "off" ? CullMode::Off : a == "front" ? CullMode::Front : CullMode::Back;
    } else if (word == "property") {
      ShaderProperty p;
      std::string kind;
      p.name = a;
      ls >> kind;
      if (kind == "float") {
        p.kind = ShaderProperty::Kind::Float;
        p.value = {0, 0, 0, 0};
        ls >> p.value.r;
      } else if (kind == "color") {
        p.kind = ShaderProperty::Kind::Color;
        ls >> p.value.r >> p.value.g >> p.value.b >> p.value.a;
      } else if (kind == "texture" || kind == "cube") {
        p.kind = kind == "cube" ? ShaderProperty::Kind::Cube : ShaderProperty::Kind::Texture;
        ls >> p.texture;
        if (p.texture.empty()) p.texture = kind == "cube" ? "black" : "white";
      } else {
        return fail("property " + a + ": kind must be float, color, texture or cube");
      }
      properties_.push_back(p);
    }
    // Unknown pragmas are left to the GLSL compiler, which ignores them.
  }
  source_ = out;
  return true;
}

bool Shader::Compile(std::string* error) {
  passes_.assign(static_cast<size_t>(passCount_), {});
  generation_ = GraphicsDevice::generation();
  for (int p = 0; p < passCount_; ++p) {
    std::string head = "#version 330 core\n#define PASS " + std::to_string(p) + "\n";
    std::string log;
    unsigned vs = CompileStage(GL_VERTEX_SHADER, head + "#define VERTEX\n#line 1\n" + source_, log);
    unsigned fs = vs ? CompileStage(GL_FRAGMENT_SHADER, head + "#define FRAGMENT\n#line 1\n" + source_, log) : 0;
    if (!vs || !fs) {
      if (vs) glDeleteShader(vs);
      if (error) *error = "pass " + std::to_string(p) + ": " + log;
      supported_ = false;
      return false;
    }
    unsigned prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glBindAttribLocation(prog, 0, "in_Position");
    glBindAttribLocation(prog, 1, "in_Normal");
    glBindAttribLocation(prog, 2, "in_UV");
    glBindAttribLocation(prog, 3, "in_Color");
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
      char buf[2048];
      glGetProgramInfoLog(prog, sizeof buf, nullptr, buf);
      if (error) *error = std::string("pass ") + std::to_string(p) + ": link: " + buf;
      glDeleteProgram(prog);
      supported_ = false;
      return false;
    }
    Pass& ps = passes_[static_cast<size_t>(p)];
    ps.program = prog;
    for (int b = 0; b < kBuiltinCount; ++b) ps.builtin[b] = glGetUniformLocation(prog, kBuiltinNames[b]);
    for (auto& prop : properties_) ps.propertyLocation.push_back(glGetUniformLocation(prog, prop.name.c_str()));
  }
  supported_ = true;
  return true;
}

Shader::Pass* Shader::GetPass(int pass) {
  if (!GraphicsDevice::available() || pass < 0 || pass >= passCount_) return nullptr;
  if (generation_ != GraphicsDevice::generation()) {
    std::string err;
    if (!Compile(&err)) Log::Error("shader " + name_ + ": " + err);  // once per context, not per draw
  }
  if (!supported_ || passes_.empty()) return nullptr;
  return &passes_[static_cast<size_t>(pass)];
}

}  // namespace dw
