/*
 * Shares a bounded set of libpq connections between threads and turns libpq's failures into
 * AccountStoreError. A caller gets a Lease from Acquire, calls Ensure to connect if needed, then
 * sends work through Run and Command; the lease's destructor hands the connection back and wakes a
 * waiter. The mutex guards the lists and counters, not the connections: a leased one is off the
 * idle list and belongs to its holder.
 */
#include "server/postgres_pool.h"

#include <libpq-fe.h>

namespace pawarena::server {

// Trailing newlines and spaces go, inner newlines become "; " and tabs vanish: "a\n\tb\n" gives
// "a; b".
std::string OneLine(std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  std::string out;
  for (char ch : message) {
    if (ch == '\n') {
      out += "; ";
    } else if (ch != '\t') {
      out += ch;
    }
  }
  return out;
}

// The statements are kept by reference, so the list must outlive the connection. The pool declares
// its list before all_, and so destroys it later.
PgConnection::PgConnection(std::string url, const std::vector<PgStatement>& statements)
    : url_(std::move(url)), statements_(statements) {}

PgConnection::~PgConnection() {
  if (conn_) PQfinish(conn_);
}

// PQstatus reports what libpq has noticed so far, without asking the server: a connection lost
// while idle can look fine until a command fails.
bool PgConnection::broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

void PgConnection::Ensure() {
  if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
  if (conn_) PQfinish(conn_);
  // The URL's own settings come last and win; without one, an unreachable host fails in 2 s.
  const char* keys[] = {"connect_timeout", "dbname", nullptr};
  const char* values[] = {"2", url_.c_str(), nullptr};
  // The final 1 makes libpq parse the dbname value as a whole connection URL.
  conn_ = PQconnectdbParams(keys, values, 1);
  if (PQstatus(conn_) != CONNECTION_OK) {
    // libpq returns an object even for a failed attempt. Its message is copied before it is freed,
    // and the null pointer makes the next Ensure try again.
    const std::string reason = OneLine(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw AccountStoreError("database unreachable: " + reason);
  }
  // Notices ("already exists, skipping") are not failures; they would go to standard error.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  // Prepared statements belong to a server session, so a new connection starts without them.
  for (const auto& s : statements_) {
    PgResult result(PQprepare(conn_, s.name, s.sql, 0, nullptr), PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) Fail(s.name, result.release());
  }
}

void PgConnection::Fail(const char* what, pg_result* result) {
  // Takes over the result, which is freed when the throw unwinds. With no result or an empty
  // message, the connection's own error is used.
  PgResult owned(result, PQclear);
  std::string reason = result ? PQresultErrorMessage(result) : "";
  if (reason.empty()) reason = PQerrorMessage(conn_);
  throw AccountStoreError(std::string(what) + ": " + OneLine(reason));
}

PgResult PgConnection::Run(const char* name, const std::vector<const char*>& params) {
  // Never connects again here: a statement on a new connection would leave its transaction.
  if (!conn_) throw AccountStoreError(std::string(name) + ": not connected");
  // Counted before sending, so a failing first command leaves sent() at 1, not 0.
  ++sent_;
  PgResult result(PQexecPrepared(conn_, name, static_cast<int>(params.size()), params.data(), nullptr, nullptr, 0),
                  PQclear);
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail(name, result.release());
  return result;
}

PgResult PgConnection::Command(const char* sql) {
  if (!conn_) throw AccountStoreError(std::string(sql) + ": not connected");
  ++sent_;
  // PQexec accepts several statements separated by semicolons, but returns the result of the last
  // one run.
  PgResult result(PQexec(conn_, sql), PQclear);
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail(sql, result.release());
  return result;
}

PostgresPool::PostgresPool(std::string url, size_t size, std::chrono::milliseconds wait,
                           std::vector<PgStatement> statements)
    : url_(std::move(url)), size_(std::max<size_t>(1, size)), wait_(wait), statements_(std::move(statements)) {}

PostgresPool::Lease PostgresPool::Acquire() {
  std::unique_lock lock(mutex_);
  if (idle_.empty() && all_.size() < size_) {
    // Only creates the object; the slow connecting happens in Ensure, outside this lock.
    all_.push_back(std::make_unique<PgConnection>(url_, statements_));
    idle_.push_back(all_.back().get());
  }
  if (idle_.empty()) {
    ++waits_;
    // The condition is checked again on waking, because another caller may have taken the freed
    // connection first.
    if (!freed_.wait_for(lock, wait_, [this] { return !idle_.empty(); })) {
      ++timeouts_;
      throw AccountStoreError("no database connection free within " + std::to_string(wait_.count()) + " ms");
    }
  }
  PgConnection* connection = idle_.back();
  idle_.pop_back();
  // Computed after the pop so that this lease counts: 4 opened with 1 idle means 3 in use.
  peak_ = std::max(peak_, all_.size() - idle_.size());
  connection->ResetSent();
  return Lease(*this, connection);
}

void PostgresPool::Release(PgConnection* connection) {
  {
    // The lock ends before the notify, so the woken thread does not have to wait for it.
    std::lock_guard lock(mutex_);
    idle_.push_back(connection);
  }
  freed_.notify_one();
}

PoolFigures PostgresPool::figures() const {
  std::lock_guard lock(mutex_);
  return {.size = size_, .in_use = all_.size() - idle_.size(), .peak = peak_, .waits = waits_, .timeouts = timeouts_};
}

}  // namespace pawarena::server
