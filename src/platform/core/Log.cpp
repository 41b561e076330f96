#include "platform/core/Log.h"

#include <cstdio>
#include <string>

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

std::string ClipForMessage(std::string_view value, size_t limit) {
  if (value.size() <= limit) return std::string(value);
  size_t cut = limit;
  // Back up over continuation bytes (10xxxxxx) to the start of the cut sequence.
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return std::string(value.substr(0, cut)) + "... (" + std::to_string(value.size()) + " bytes)";
}

Log::Sink Log::SetSink(Sink sink) {
  Sink old = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return old;
}

}  // namespace dw
