#pragma once

#include <fmt/format.h>

#include <string>

namespace pawarena::server {

// The server's own log: one line per event on standard error, quiet in tests.
void SetLogQuiet(bool quiet);
void WriteLogLine(const char* level, const std::string& line);

template <typename... Args>
void LogInfo(fmt::format_string<Args...> format, Args&&... args) {
  WriteLogLine("info", fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void LogError(fmt::format_string<Args...> format, Args&&... args) {
  WriteLogLine("error", fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace pawarena::server
