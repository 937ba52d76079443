#pragma once

#include <cstdint>
#include <string>

#include "server/account_store.h"

namespace pawarena::server {

// Running totals of the game server, kept on its I/O thread.
struct ServerCounters {
  uint64_t logins = 0;
  uint64_t login_refusals = 0;       // bad logins, store failures, new accounts past the limit
  uint64_t new_accounts = 0;
  uint64_t new_account_refusals = 0;
  uint64_t replaced_sessions = 0;    // by a login here
  uint64_t remote_replacements = 0;  // by a login on another server
  uint64_t games_started = 0;
  uint64_t games_finished = 0;
  uint64_t match_waits = 0;
  uint64_t match_wait_ms = 0;
  uint64_t frames_in = 0;
  uint64_t frames_out_closed = 0;    // of connections already closed
  uint64_t unsent_peak_closed = 0;
  uint64_t store_errors = 0;
};

// What GET /metrics shows, taken at one moment.
struct MetricsSnapshot {
  ServerCounters counters;
  uint64_t players_connected = 0;
  uint64_t players_waiting = 0;
  uint64_t games_running = 0;
  uint64_t frames_out = 0;
  uint64_t unsent_peak_bytes = 0;
  uint64_t error_lines = 0;
  PoolFigures pool;
  std::string server_id;
};

// The Prometheus text format (version 0.0.4).
std::string RenderMetrics(const MetricsSnapshot& m);

}  // namespace pawarena::server
