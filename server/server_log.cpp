#include "server/server_log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace pawarena::server {
namespace {
std::atomic<bool> quiet{false};
std::mutex write_lock;
}  // namespace

void SetLogQuiet(bool q) { quiet = q; }

void WriteLogLine(const char* level, const std::string& line) {
  if (quiet) return;
  std::lock_guard lock(write_lock);
  std::fprintf(stderr, "[pawarena-server] %s: %s\n", level, line.c_str());
}

}  // namespace pawarena::server
