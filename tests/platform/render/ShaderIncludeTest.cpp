#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/render/Shader.h"

namespace dw {
namespace {

namespace fs = std::filesystem;

// A data folder of its own: shaders that include shared stages, and ones whose includes are bad.
struct ShaderFolder {
  fs::path root = fs::temp_directory_path() / ("dw_shaders_" + std::to_string(::getpid()));
  std::vector<std::string> errors;
  Log::Sink old;
  ShaderFolder() {
    fs::create_directories(root / "shaders" / "include");
    Write("shaders/include/stage.glsl", "#pragma include inner\nvoid stage() {}\n");
    Write("shaders/include/inner.glsl", "#pragma property _Color color 1 0 0 1\n");
    Write("shaders/good.glsl", "#pragma include stage\nvoid main() {}\n");
    Write("shaders/missing.glsl", "#pragma include nowhere\n");
    Write("shaders/escape.glsl", "#pragma include ../good\n");
    Write("shaders/include/loop.glsl", "#pragma include loop\n");
    Write("shaders/looping.glsl", "#pragma include loop\n");
    Write("shaders/passes.glsl", "#pragma passes 99999999999\nvoid main() {}\n");
    Write("shaders/nopasses.glsl", "#pragma passes 9\nvoid main() {}\n");
    Shader::SetSearchRoot(root.string());
    old = Log::SetSink([this](LogLevel, std::string_view m) { errors.emplace_back(m); });
  }
  ~ShaderFolder() {
    Log::SetSink(old);
    Shader::SetSearchRoot(DW_DATA_DIR);
    fs::remove_all(root);
  }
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
                 Case{"nopasses", "passes: expected a whole number from 1 to 8, got \"9\""}}) {
    f.errors.clear();
    EXPECT_EQ(Shader::Find(c.shader), nullptr) << c.shader;
    ASSERT_EQ(f.errors.size(), 1u) << c.shader;
    EXPECT_NE(f.errors[0].find(c.message), std::string::npos) << f.errors[0];
  }
}

}  // namespace
}  // namespace dw
