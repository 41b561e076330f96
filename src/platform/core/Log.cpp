#include "platform/core/Log.h"

#include <cstdio>

namespace dw {

namespace {
Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view msg) {
  if (auto& s = CurrentSink()) {
    s(level, msg);
    return;
  }
  // What happened goes to standard output; what went wrong to standard error.
  if (level == LogLevel::Info) {
    std::fprintf(stdout, "%.*s\n", static_cast<int>(msg.size()), msg.data());
    std::fflush(stdout);
    return;
  }
  const char* prefix = level == LogLevel::Error ? "error: " : "warning: ";
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(msg.size()), msg.data());
}

Log::Sink Log::SetSink(Sink sink) {
  Sink old = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return old;
}

}  // namespace dw
