#include "platform/app/App.h"
#include "platform/core/Log.h"

namespace dw {

// Placeholder until the SDL window host lands: the windowed game runs headless.
int RunWindowed(const AppOptions& options) {
  Log::Warning("no window host yet; running headless");
  AppOptions o = options;
  o.headless = true;
  return RunHeadless(o);
}

}  // namespace dw
