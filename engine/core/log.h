#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string category;  // empty for the general log
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogLine& line) = 0;
};

// The one engine log. Thread-safe: any thread may write, sinks are called under one lock.
// Formats are fmt's, so the system's "{0}" positional texts work as they stand.
class Log {
 public:
  template <typename... Args>
  static void Info(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Info, {}, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Warning(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Warning, {}, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Error(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Error, {}, fmt::format(format, std::forward<Args>(args)...));
  }

  static void Write(LogLevel level, std::string_view category, std::string text);

  // Sinks. The console sink is there from the start; ClearSinks removes it too.
  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  static void ClearSinks();
};

std::string_view ToString(LogLevel level);

}  // namespace engine
