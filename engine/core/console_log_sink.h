#pragma once

#include <cstdio>

#include "engine/core/log.h"

namespace engine {

// Writes every line to a stream (stderr by default): "[warning] text", "[NET] text".
class ConsoleLogSink : public LogSink {
 public:
  explicit ConsoleLogSink(std::FILE* stream = stderr) : stream_(stream) {}
  void Write(const LogLine& line) override;

 private:
  std::FILE* stream_;
};

std::string FormatLogLine(const LogLine& line);

}  // namespace engine
