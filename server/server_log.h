#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>

namespace pawarena::server {

// The server's own log: one line per event on standard error, quiet in tests.
void SetLogQuiet(bool quiet);
void WriteLogLine(const char* level, const std::string& line);
// Tests see every line here, quiet or not; an empty function ends it.
void SetLogObserver(std::function<void(const std::string& level, const std::string& line)> observer);

// Error lines written since the start, quiet or not.
uint64_t ErrorLineCount();

template <typename... Args>
void LogInfo(fmt::format_string<Args...> format, Args&&... args) {
  WriteLogLine("info", fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void LogError(fmt::format_string<Args...> format, Args&&... args) {
  WriteLogLine("error", fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace pawarena::server
