/*
 * Filters log lines into a count of undeclared errors, with a mutex guarding the texts, the count
 * and the kept lines together.
 */
#include "engine/driver/error_watch.h"

namespace engine {

void ErrorWatch::Write(const LogLine& line) {
  if (line.level != LogLevel::Error) return;
  std::lock_guard lock(mutex_);
  for (const auto& text : expected_) {
    if (line.text.find(text) != std::string::npos) return;
  }
  ++count_;
  // Beyond kKept lines the count still grows, but no more text is stored.
  if (kept_.size() < kKept) kept_.push_back(line.text);
}

void ErrorWatch::Expect(std::vector<std::string> texts) {
  std::lock_guard lock(mutex_);
  expected_ = std::move(texts);
  kept_.clear();
  count_ = 0;
}

std::size_t ErrorWatch::unexpectedCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::vector<std::string> ErrorWatch::firstUnexpected() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

}  // namespace engine
