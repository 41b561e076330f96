/*
 * Writes a throwaway tree of shader sources and runs them through Shader::Find, checking which
 * ones load and what the rest report. ShaderFolder points the process-wide search root at that
 * tree and swaps in a log sink that collects messages in errors; its destructor undoes both. For
 * each bad shader a test clears errors, then expects a null result and exactly one message. The
 * compile-error test also opens a GL context, and is skipped without one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/render/Shader.h"
#include "GlContext.h"

namespace dw {
namespace {

namespace fs = std::filesystem;

// A data folder of its own: shaders that include shared stages, and ones whose includes are bad.
struct ShaderFolder {
  fs::path root = fs::temp_directory_path() / ("dw_shaders_" + std::to_string(::getpid()));
  std::vector<std::string> errors;
  Log::Sink old;
  ShaderFolder() {
    // Must come before the first Write: an ofstream does not create missing folders.
    fs::create_directories(root / "shaders" / "include");
    Write("shaders/include/stage.glsl", "#pragma include inner\nvoid stage() {}\n");
    Write("shaders/include/inner.glsl", "#pragma property _Color color 1 0 0 1\n");
    Write("shaders/good.glsl", "#pragma include stage\nvoid main() {}\n");
    Write("shaders/missing.glsl", "#pragma include nowhere\n");
    // From the include folder this path leads to shaders/good.glsl, which exists, so the refusal
    // has to come from the name and not from a missing file.
    Write("shaders/escape.glsl", "#pragma include ../good\n");
    Write("shaders/include/loop.glsl", "#pragma include loop\n");
    Write("shaders/looping.glsl", "#pragma include loop\n");
    Write("shaders/passes.glsl", "#pragma passes 99999999999\nvoid main() {}\n");
    Write("shaders/nopasses.glsl", "#pragma passes 9\nvoid main() {}\n");
    Write("shaders/include/badpasses.glsl", "// shared\n#pragma passes 0\n");
    Write("shaders/includesbadpasses.glsl", "// mine\n#pragma include badpasses\nvoid main() {}\n");
    Shader::SetSearchRoot(root.string());
    // Messages of every level are collected, so a stray log line would also break the count of
    // one. The sink holds this, so the destructor must put the old one back before errors is
    // destroyed.
    old = Log::SetSink([this](LogLevel, std::string_view m) { errors.emplace_back(m); });
  }
  ~ShaderFolder() {
    Log::SetSink(old);
    Shader::SetSearchRoot(DW_DATA_DIR);
    fs::remove_all(root);
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before any
  // lookup reads it.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
};

TEST(ShaderInclude, SharedStagesComeInAndBadIncludesSayWhy) {
  ShaderFolder f;
  auto good = Shader::Find("good");
  ASSERT_NE(good, nullptr);
  EXPECT_NE(good->FindProperty("_Color"), nullptr) << "a nested include's pragmas count";
  struct Case {
    const char* shader;
    const char* message;
  };
  for (Case c : {Case{"missing", "no data/shaders/include/nowhere.glsl"}, Case{"escape", "expected a plain file name"},
                 Case{"looping", "nested too deep"},
                 Case{"passes", "line 1: passes: expected a whole number from 1 to 8, got \"99999999999\""},
                 Case{"nopasses", "passes: expected a whole number from 1 to 8, got \"9\""},
                 Case{"includesbadpasses", "data/shaders/include/badpasses.glsl:2: passes: expected"}}) {
    f.errors.clear();
    EXPECT_EQ(Shader::Find(c.shader), nullptr) << c.shader;
    ASSERT_EQ(f.errors.size(), 1u) << c.shader;
    EXPECT_NE(f.errors[0].find(c.message), std::string::npos) << f.errors[0];
  }
}

// A mistake in a shared stage is reported at the line its author wrote, in the file it is in,
// not at its place in the text the includes add up to; the shader's own lines after an
// include keep their numbers too.
TEST(ShaderInclude, CompileErrorsNameTheFileAndLineTheAuthorWrote) {
  test::GlContext gl;
  if (!gl.ok()) GTEST_SKIP() << "no GL context (run under Xvfb)";
  ShaderFolder f;
  f.Write("shaders/include/helpers.glsl", "// helpers\nfloat halved(float x) { return x * 0.5; }\n");
  f.Write("shaders/include/notes.glsl", "// one\n// two\n// three\n");
  f.Write("shaders/include/broken.glsl",
          "#pragma include notes\n// one\n// two\nfloat broken() { return undeclaredInBroken; }\n");
  const std::string main =
      "#pragma property _Color color 1 1 1 1\n"   // 1
      "#pragma include helpers\n"                 // 2
      "#ifdef VERTEX\n"                           // 3
      "void main() { gl_Position = vec4(0); }\n"  // 4
      "#endif\n"                                  // 5
      "#ifdef FRAGMENT\n"                         // 6
      "out vec4 c;\n"                             // 7
      "%s\n"                                      // 8
      "void main() { c = vec4(halved(1.0)); }\n"    // 9
      "#endif\n";
  auto write = [&](const std::string& name, const std::string& line8) {
    std::string text = main;
    text.replace(text.find("%s"), 2, line8);
    f.Write("shaders/" + name + ".glsl", text);
  };
  write("fine", "");
  write("ownError", "float own() { return undeclaredInOwn; }");
  write("includedError", "#pragma include broken");
  ASSERT_NE(Shader::Find("fine"), nullptr) << (f.errors.empty() ? "" : f.errors[0]);
  struct Case {
    const char* shader;
    const char* at;  // file and line the message must name
  };
  for (Case c : {Case{"ownError", "data/shaders/ownError.glsl:8"},
                 Case{"includedError", "data/shaders/include/broken.glsl:4"}}) {
    f.errors.clear();
    EXPECT_EQ(Shader::Find(c.shader), nullptr) << c.shader;
    ASSERT_EQ(f.errors.size(), 1u) << c.shader;
    EXPECT_NE(f.errors[0].find(c.at), std::string::npos) << f.errors[0];
    // The common start of both undeclared names, showing that the compiler's own text reaches the
    // log.
    EXPECT_NE(f.errors[0].find("undeclaredIn"), std::string::npos) << f.errors[0];
  }
}

}  // namespace
}  // namespace dw
