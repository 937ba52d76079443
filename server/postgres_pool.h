#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/account_store.h"

struct pg_conn;
struct pg_result;

namespace pawarena::server {

struct PgStatement {
  const char* name;
  const char* sql;
};

using PgResult = std::unique_ptr<pg_result, void (*)(pg_result*)>;

// libpq's message on one line, for a log line or an error answer.
std::string OneLine(std::string message);

// One libpq connection with the store's statements prepared on it. A connection found broken
// is opened again (and its statements prepared again) on its next lease.
class PgConnection {
 public:
  PgConnection(std::string url, const std::vector<PgStatement>& statements);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Connects when not connected or broken; throws AccountStoreError when the database cannot
  // be reached. Called at the start of a lease, never inside a transaction.
  void Ensure();
  // A prepared statement by name, parameters as text (nullptr: NULL). Throws on any failure.
  PgResult Run(const char* name, const std::vector<const char*>& params);
  // Fixed text without parameters (BEGIN, COMMIT, the schema's statements).
  PgResult Command(const char* sql);
  bool broken() const;
  // Commands sent since the lease began: a failure at the first left nothing on the server.
  int sent() const { return sent_; }
  void ResetSent() { sent_ = 0; }

 private:
  [[noreturn]] void Fail(const char* what, pg_result* result);

  std::string url_;
  const std::vector<PgStatement>& statements_;
  pg_conn* conn_ = nullptr;
  int sent_ = 0;
};

// At most `size` connections to one database, opened as they are needed. Thread-safe.
class PostgresPool {
 public:
  class Lease {
   public:
    Lease(PostgresPool& pool, PgConnection* connection) : pool_(&pool), connection_(connection) {}
    Lease(Lease&& other) noexcept : pool_(other.pool_), connection_(other.connection_) { other.connection_ = nullptr; }
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (connection_) pool_->Release(connection_);
    }
    PgConnection& operator*() const { return *connection_; }
    PgConnection* operator->() const { return connection_; }

   private:
    PostgresPool* pool_;
    PgConnection* connection_;
  };

  PostgresPool(std::string url, size_t size, std::chrono::milliseconds wait, std::vector<PgStatement> statements);
  // Waits up to the pool's wait for a free connection; throws AccountStoreError past it.
  Lease Acquire();
  PoolFigures figures() const;

 private:
  void Release(PgConnection* connection);

  std::string url_;
  size_t size_;
  std::chrono::milliseconds wait_;
  std::vector<PgStatement> statements_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PgConnection>> all_;
  std::vector<PgConnection*> idle_;
  size_t peak_ = 0;
  uint64_t waits_ = 0;
  uint64_t timeouts_ = 0;
};

}  // namespace pawarena::server
