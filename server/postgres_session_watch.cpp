/*
 * Keeps one PostgreSQL connection on LISTEN from its own thread and hands each parsed notification
 * to claimed_. Run connects, waits in poll for database input or the stop signal, and drains what
 * arrived. After failed attempts it calls back_ once listening works again. Both callbacks run on
 * the watch thread, and the destructor waits for that thread.
 */
#include "server/postgres_session_watch.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <sstream>

#include "server/postgres_pool.h"
#include "server/server_log.h"

namespace pawarena::server {
namespace {

// "CLAIM ACCOUNT_ID SERVER", as the claim statement writes it.
std::optional<SessionClaim> ParseClaim(const char* payload) {
  std::istringstream in(payload);
  SessionClaim claim;
  // The words "12 7 alpha" give claim 12, account_id 7 and server "alpha"; with a word missing,
  // the payload yields nothing and Run skips it.
  if (!(in >> claim.claim >> claim.account_id >> claim.server)) return std::nullopt;
  return claim;
}

}  // namespace

PostgresSessionWatch::PostgresSessionWatch(std::string url, std::chrono::milliseconds reconnect_interval,
                                           std::function<void(const SessionClaim&)> claimed,
                                           std::function<void()> back)
    : url_(std::move(url)),
      reconnect_interval_(reconnect_interval),
      claimed_(std::move(claimed)),
      back_(std::move(back)) {
  // Made before the thread starts, since Run polls it from its first turn.
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { Run(); });
}

PostgresSessionWatch::~PostgresSessionWatch() {
  // An eventfd takes eight bytes. Nothing reads them back, so the descriptor stays readable until
  // Run sees it, and it is closed only after the join.
  const uint64_t one = 1;
  if (write(stop_fd_, &one, sizeof(one)) < 0) LogError("session watch: cannot signal its thread to stop");
  thread_.join();
  close(stop_fd_);
}

void PostgresSessionWatch::Run() {
  PGconn* conn = nullptr;
  bool was_away = false;
  for (;;) {
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
      if (conn) PQfinish(conn);
      const char* keys[] = {"connect_timeout", "dbname", nullptr};
      // The URL comes after connect_timeout, so a timeout inside it overrides these two seconds.
      const char* values[] = {"2", url_.c_str(), nullptr};
      conn = PQconnectdbParams(keys, values, 1);
      PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
      PGresult* listen = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, "LISTEN pawarena_sessions") : nullptr;
      const bool listening = listen && PQresultStatus(listen) == PGRES_COMMAND_OK;
      PQclear(listen);
      if (!listening) {
        // Logged once per outage; the message belongs to conn, so it is read before PQfinish.
        if (!was_away) LogError("session watch: database away ({}); trying again", OneLine(PQerrorMessage(conn)));
        was_away = true;
        PQfinish(conn);
        conn = nullptr;
      } else if (was_away) {
        LogInfo("session watch: listening again");
        was_away = false;
        if (back_) back_();
      }
    }
    pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {conn ? PQsocket(conn) : -1, POLLIN, 0}};
    // Without a connection the timeout is the pause between attempts, and a stop still cuts it
    // short.
    const int ready = poll(fds, conn ? 2 : 1, conn ? -1 : static_cast<int>(reconnect_interval_.count()));
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents) break;
    if (!conn || !fds[1].revents) continue;
    if (!PQconsumeInput(conn)) continue;  // broken: the next turn connects again
    while (PGnotify* n = PQnotifies(conn)) {
      if (auto claim = ParseClaim(n->extra)) claimed_(*claim);
      PQfreemem(n);
    }
  }
  if (conn) PQfinish(conn);
}

}  // namespace pawarena::server
