#include "platform/render/Shader.h"

#include <GL/glew.h>

#include <cctype>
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
//
// Each included text is framed by "#line" directives: GLSL numbers source strings, so include
// k (in the order the includes are met) compiles as source string k from its line 1, and the
// including file resumes at the line after its include. The compiler's messages then carry the
// author's file and line, which files[k] turns back into a name (files[0] is the shader itself).
bool ExpandIncludes(const std::string& root, std::string& source, std::string& error, std::vector<std::string>& files,
                    int self = 0, int depth = 0) {
  std::istringstream in(source);
  std::string line, out;
  bool changed = false;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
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
    const int index = static_cast<int>(files.size());
    files.push_back("data/shaders/include/" + name + ".glsl");
    if (!ExpandIncludes(root, part, error, files, index, depth + 1)) return false;
    out += "#line 1 " + std::to_string(index) + "\n" + part;
    if (!part.empty() && part.back() != '\n') out += "\n";
    out += "#line " + std::to_string(lineNo + 1) + " " + std::to_string(self) + "\n";
    changed = true;
  }
  if (changed) source = std::move(out);
  return true;
}

// Rewrites the compiler's "S:L" and "S(L)" positions (source string S, line L: Mesa writes
// "0:12(5): error", NVIDIA "0(12) : error", others "ERROR: 0:12:") as "file:L" where a name
// for S is known.
std::string NameSources(const std::string& log, const std::vector<std::string>& files) {
  if (files.empty()) return log;
  std::string out;
  size_t i = 0;
  auto digits = [&](size_t at) {
    size_t e = at;
    while (e < log.size() && std::isdigit(static_cast<unsigned char>(log[e]))) ++e;
    return e;
  };
  while (i < log.size()) {
    const bool wordStart = i == 0 || !std::isalnum(static_cast<unsigned char>(log[i - 1]));
    const size_t srcEnd = wordStart ? digits(i) : i;
    if (srcEnd > i && srcEnd < log.size() && (log[srcEnd] == ':' || log[srcEnd] == '(')) {
      const size_t lineEnd = digits(srcEnd + 1);
      const bool closed = log[srcEnd] == ':' || (lineEnd < log.size() && log[lineEnd] == ')');
      size_t src = 0;
      std::from_chars(log.data() + i, log.data() + srcEnd, src);
      if (lineEnd > srcEnd + 1 && closed && src < files.size()) {
        out += files[src] + ":" + log.substr(srcEnd + 1, lineEnd - srcEnd - 1);
        i = log[srcEnd] == '(' ? lineEnd + 1 : lineEnd;
        continue;
      }
    }
    out += log[i++];
  }
  return out;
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
  std::vector<std::string> files{"data/shaders/" + name + ".glsl"};
  if (!ExpandIncludes(SearchRoot(), source, err, files)) {
    Log::Error("data/shaders/" + name + ".glsl: " + err);
    return nullptr;
  }
  auto s = FromSource(name, source, &err, std::move(files));
  if (!s) {
    Log::Error("data/shaders/" + name + ".glsl: " + err);
    return nullptr;
  }
  cache[name] = s;
  return s;
}

std::shared_ptr<Shader> Shader::FromSource(const std::string& name, const std::string& source, std::string* error,
                                           std::vector<std::string> files) {
  auto s = std::make_shared<Shader>();
  s->name_ = name;
  s->files_ = std::move(files);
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
  // Where the author wrote the current line, followed through the includes' "#line" frames.
  int lineNo = 0, nextLine = 1, file = 0, nextFile = 0;
  auto fail = [&](const std::string& m) {
    if (error) {
      const bool included = file > 0 && file < static_cast<int>(files_.size());
      *error = (included ? files_[static_cast<size_t>(file)] + ":" : "line ") + std::to_string(lineNo) + ": " + m;
    }
    return false;
  };
  while (std::getline(in, line)) {
    lineNo = nextLine++;
    file = nextFile;
    std::istringstream ls(line);
    std::string hash, word;
    ls >> hash >> word;
    if (hash == "#line") {
      std::istringstream(word) >> nextLine;
      ls >> nextFile;
    }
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
      if (error) *error = "pass " + std::to_string(p) + ": " + NameSources(log, files_);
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
