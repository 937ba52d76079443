/*
 * Hands each log line to the registered sinks in the order they were added. One mutex guards both
 * the sink list and the calls into the sinks.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/core/console_log_sink.h"

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<ConsoleLogSink>()};
};

LogState& State() {
  // Built on first use, so logging works even from static initialisers in other sources.
  static LogState state;
  return state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view category, std::string text) {
  LogLine line{level, std::string(category), std::move(text)};
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // A sink must not log from its own Write: the mutex is held here and is not recursive.
  for (auto& sink : state.sinks) sink->Write(line);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  std::erase(state.sinks, sink);
}

void Log::ClearSinks() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.sinks.clear();
}

std::string_view ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

}  // namespace engine
