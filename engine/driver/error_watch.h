#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {

// Counts the error lines of the log that contain none of the expected texts, so that a script
// run ends in failure on an error it did not declare. Keeps the first few for the report.
class ErrorWatch : public LogSink {
 public:
  static constexpr std::size_t kKept = 20;

  void Write(const LogLine& line) override;

  // Starts a new count, with these texts declared.
  void Expect(std::vector<std::string> texts);
  std::size_t unexpectedCount() const;
  std::vector<std::string> firstUnexpected() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> expected_;
  std::vector<std::string> kept_;
  std::size_t count_ = 0;
};

}  // namespace engine
