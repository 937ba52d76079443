/*
 * Keeps recent log lines in a bounded deque under its own mutex, and readers get copies.
 */
#include "engine/core/memory_log_sink.h"

namespace engine {

void MemoryLogSink::Write(const LogLine& line) {
  std::lock_guard lock(mutex_);
  // Without this, capacity 0 would match the empty deque below and pop_front would be undefined.
  if (capacity_ == 0) return;
  if (lines_.size() == capacity_) lines_.pop_front();
  lines_.push_back(line);
}

std::vector<LogLine> MemoryLogSink::Lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

// Takes no lock itself, because Count locks the same non-recursive mutex.
bool MemoryLogSink::Contains(std::string_view text) const { return Count(text) > 0; }

int MemoryLogSink::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& line : lines_) {
    if (line.text.find(text) != std::string::npos) ++n;
  }
  return n;
}

void MemoryLogSink::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace engine
