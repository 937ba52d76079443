#pragma once

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"

namespace engine {

// Appends lines to a file; Open fails (false) when the file cannot be written.
class FileLogSink : public LogSink {
 public:
  bool Open(const std::filesystem::path& path);
  void Write(const LogLine& line) override;

 private:
  std::ofstream out_;
};

}  // namespace engine
