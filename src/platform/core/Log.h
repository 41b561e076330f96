#pragma once
// One line per message: information on standard output, warnings and errors on standard
// error. Tests may capture the lines with a sink.
#include <functional>
#include <string>
#include <string_view>

namespace dw {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static void Info(std::string_view msg) { Write(LogLevel::Info, msg); }
  static void Warning(std::string_view msg) { Write(LogLevel::Warning, msg); }
  static void Error(std::string_view msg) { Write(LogLevel::Error, msg); }
  static void Write(LogLevel level, std::string_view msg);
  // Replaces the sink; an empty sink restores standard error. Returns the previous one.
  static Sink SetSink(Sink sink);
};

// A value quoted in a message, cut to its first `limit` bytes with the full length after it, so
// a 100 KB string in a data file or a store makes a line, not a screenful. Never cuts a UTF-8
// sequence in half.
std::string ClipForMessage(std::string_view value, size_t limit = 80);

}  // namespace dw
