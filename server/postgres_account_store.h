#pragma once

#include <atomic>

#include "server/account_store.h"
#include "server/postgres_pool.h"

namespace pawarena::server {

// Accounts in PostgreSQL, shared by every server on the same database: a bounded pool of
// connections, prepared statements, one transaction per call (points and owned items are read
// under a row lock, so two servers never spend the same points). Sessions are rows of their own;
// each claim is announced with NOTIFY. Thread-safe.
class PostgresAccountStore : public AccountStore {
 public:
  // Connects, brings the schema to the current version and prepares the statements; throws
  // AccountStoreError when the database cannot be reached or migrated.
  explicit PostgresAccountStore(const AccountStoreOptions& options);

  std::optional<Account> Find(const std::string& name) override;
  Account Create(const std::string& name) override;
  uint32_t AddPoints(int64_t account_id, int64_t delta) override;
  Purchase Buy(int64_t account_id, int kind, uint32_t item, uint32_t cost) override;
  bool Wear(int64_t account_id, int kind, uint32_t item) override;

  uint64_t ClaimSession(int64_t account_id) override;
  void ReleaseSession(int64_t account_id, uint64_t claim) override;
  std::unique_ptr<StoreWatch> WatchSessions(std::function<void(const SessionClaim&)> claimed,
                                            std::function<void()> back) override;
  std::vector<SessionClaim> Sessions(const std::vector<int64_t>& account_ids) override;
  std::string server_id() const override { return server_id_; }
  PoolFigures pool() const override { return pool_.figures(); }
  bool thread_safe() const override { return true; }

  static constexpr int kSchemaVersion = 1;

 private:
  template <typename Fn>
  auto Single(Fn fn) -> decltype(fn(std::declval<PgConnection&>()));
  template <typename Fn>
  auto Transaction(const char* begin, Fn fn) -> decltype(fn(std::declval<PgConnection&>()));
  void Migrate();
  std::optional<Account> FindOn(PgConnection& c, const std::string& name);

  AccountStoreOptions options_;
  std::string server_id_;
  PostgresPool pool_;
};

}  // namespace pawarena::server
