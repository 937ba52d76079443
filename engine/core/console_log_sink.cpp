/*
 * Turns a log line into text with optional prefixes, such as "[warning] [NET] text", and writes it
 * to a stream.
 */
#include "engine/core/console_log_sink.h"

namespace engine {

std::string FormatLogLine(const LogLine& line) {
  std::string out;
  if (line.level != LogLevel::Info) out += fmt::format("[{}] ", ToString(line.level));
  if (!line.category.empty()) out += fmt::format("[{}] ", line.category);
  out += line.text;
  return out;
}

void ConsoleLogSink::Write(const LogLine& line) {
  auto text = FormatLogLine(line);
  std::fprintf(stream_, "%s\n", text.c_str());
  // Flushed per line so the last lines survive a crash.
  std::fflush(stream_);
}

}  // namespace engine
