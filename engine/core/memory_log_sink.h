#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace engine {

// Keeps the last `capacity` lines in memory, for tests and the debug console.
class MemoryLogSink : public LogSink {
 public:
  explicit MemoryLogSink(std::size_t capacity = 8192) : capacity_(capacity) {}

  void Write(const LogLine& line) override;

  std::vector<LogLine> Lines() const;
  bool Contains(std::string_view text) const;
  int Count(std::string_view text) const;
  void Clear();

 private:
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<LogLine> lines_;
};

}  // namespace engine
