/*
 * Counts, observes and prints log lines from whatever thread calls in. One mutex keeps lines whole
 * and guards the observer, which runs while it is held and so must not log itself. Quiet stops
 * only the printing, after counting and observing.
 */
#include "server/server_log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace pawarena::server {
namespace {
std::atomic<bool> quiet{false};
std::mutex write_lock;
std::function<void(const std::string&, const std::string&)> observer;
std::atomic<uint64_t> error_lines{0};
}  // namespace

uint64_t ErrorLineCount() { return error_lines; }

void SetLogQuiet(bool q) { quiet = q; }

void SetLogObserver(std::function<void(const std::string& level, const std::string& line)> o) {
  std::lock_guard lock(write_lock);
  observer = std::move(o);
}

void WriteLogLine(const char* level, const std::string& line) {
  if (std::string_view(level) == "error") ++error_lines;
  std::lock_guard lock(write_lock);
  if (observer) observer(level, line);
  if (quiet) return;
  std::fprintf(stderr, "[pawarena-server] %s: %s\n", level, line.c_str());
}

}  // namespace pawarena::server
