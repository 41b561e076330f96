// The engine keeps a little state per process rather than per world, where it stands for the
// one GL context and window a process has (see GraphicsDevice.h, QualitySettings.h, Shader.h,
// Graphics.h). Every test starts from that state's defaults, so no test sees what another one
// left behind, in whatever order they run.
#include <gtest/gtest.h>

#include "platform/render/Graphics.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Shader.h"

namespace dw {
namespace {

class ProcessStateReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    GraphicsDevice::stats().Reset();
    QualitySettings::SetQualityLevel(QualitySettings::kDefaultLevel);
    Graphics::ClearGlobals();
    Shader::SetSearchRoot(DW_DATA_DIR);
  }
};

[[maybe_unused]] const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
  return true;
}();

}  // namespace
}  // namespace dw
