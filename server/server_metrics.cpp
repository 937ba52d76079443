/*
 * Turns one snapshot into the text a Prometheus scrape reads. RenderMetrics appends the metrics in
 * a fixed order, mostly through Add, and reads nothing but its argument, so the figures are as
 * consistent as the caller's snapshot. Metric names identify the stored series, so renaming one
 * starts a new series.
 */
#include "server/server_metrics.h"

#include <fmt/format.h>

namespace pawarena::server {
namespace {

// One name fills the HELP, TYPE and sample lines, so they cannot drift apart. Values pass through
// double, which holds whole counts exactly up to 2^53.
void Add(std::string& out, const char* name, const char* type, const char* help, double value) {
  out += fmt::format("# HELP pawarena_{0} {1}\n# TYPE pawarena_{0} {2}\npawarena_{0} {3}\n", name, help, type, value);
}

}  // namespace

std::string RenderMetrics(const MetricsSnapshot& m) {
  const ServerCounters& c = m.counters;
  std::string out;
  if (!m.server_id.empty()) {
    // Doubled braces print as single ones: server_id "a" gives pawarena_server_info{server="a"} 1.
    // With no id the whole metric is left out.
    out += fmt::format(
        "# HELP pawarena_server_info This server among those sharing the database.\n"
        "# TYPE pawarena_server_info gauge\npawarena_server_info{{server=\"{}\"}} 1\n",
        m.server_id);
  }
  Add(out, "players_connected", "gauge", "Players logged in on an open connection.", m.players_connected);
  Add(out, "logins_total", "counter", "Logins answered with the account.", c.logins);
  Add(out, "login_refusals_total", "counter", "Logins refused (bad request, store failure, new-account limit).",
      c.login_refusals);
  Add(out, "new_accounts_total", "counter", "Accounts created by a login here.", c.new_accounts);
  Add(out, "new_account_refusals_total", "counter", "New accounts refused by the per-address limit.",
      c.new_account_refusals);
  Add(out, "sessions_replaced_total", "counter", "Older connections closed by a newer login here.",
      c.replaced_sessions);
  Add(out, "sessions_replaced_remote_total", "counter", "Connections closed by a login on another server.",
      c.remote_replacements);
  Add(out, "games_running", "gauge", "Games being played.", m.games_running);
  Add(out, "games_started_total", "counter", "Games started.", c.games_started);
  Add(out, "games_finished_total", "counter", "Games played to their end.", c.games_finished);
  Add(out, "match_waiting", "gauge", "Players waiting in a match.", m.players_waiting);
  // A summary without quantiles needs two samples, which Add cannot write. The cast comes before
  // the division to keep fractions: 2500 ms over 2 waits gives sum 2.5 and count 2, an average of
  // 1.25 s.
  out += fmt::format(
      "# HELP pawarena_match_wait_seconds Time from joining a match to its game's start.\n"
      "# TYPE pawarena_match_wait_seconds summary\n"
      "pawarena_match_wait_seconds_sum {}\npawarena_match_wait_seconds_count {}\n",
      static_cast<double>(c.match_wait_ms) / 1000, c.match_waits);
  Add(out, "frames_in_total", "counter", "Frames read from clients.", c.frames_in);
  // Taken from the snapshot: c.frames_out_closed and c.unsent_peak_closed are not printed here, so
  // whoever fills the snapshot must include them.
  Add(out, "frames_out_total", "counter", "Frames queued to clients.", m.frames_out);
  Add(out, "unsent_peak_bytes", "gauge", "The most bytes one connection had queued and not yet written.",
      m.unsent_peak_bytes);
  Add(out, "db_pool_size", "gauge", "Database connections the pool may open.", m.pool.size);
  Add(out, "db_pool_in_use", "gauge", "Database connections leased now.", m.pool.in_use);
  Add(out, "db_pool_peak", "gauge", "The most database connections leased at once.", m.pool.peak);
  Add(out, "db_pool_waits_total", "counter", "Leases that waited for a free connection.", m.pool.waits);
  Add(out, "db_pool_timeouts_total", "counter", "Leases that found no free connection in time.", m.pool.timeouts);
  Add(out, "store_errors_total", "counter", "Account store calls that failed.", c.store_errors);
  Add(out, "errors_total", "counter", "Error lines in the server's log.", m.error_lines);
  return out;
}

}  // namespace pawarena::server
