#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pawarena::server {

// What an account owns and wears; the `S2C_SKINS` message is built from it.
struct Account {
  int64_t id = 0;
  std::string name;
  std::vector<uint32_t> backgrounds;
  std::vector<uint32_t> hats;
  uint32_t curbg = 0;
  uint32_t curhat = 0;
  uint32_t points = 0;
};

struct StarterCosmetics {
  uint32_t background = 1;
  uint32_t hat = 1;
  uint32_t points = 100;
};

class AccountStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A login of an account on some server; the one with the highest claim holds the session.
struct SessionClaim {
  int64_t account_id = 0;
  uint64_t claim = 0;
  std::string server;
};

// Something running on behalf of a store (a listener); stops when destroyed.
class StoreWatch {
 public:
  virtual ~StoreWatch() = default;
};

struct PoolFigures {
  size_t size = 0;      // the bound
  size_t in_use = 0;    // leased now
  size_t peak = 0;      // the most leased at once
  uint64_t waits = 0;   // leases that had to wait for a free connection
  uint64_t timeouts = 0;
};

// The accounts: what each owns, wears and has in points. Every call is one transaction; a
// failure (the database away, say) throws AccountStoreError and leaves nothing half-written.
// Thread-safety is the backend's: see each one's header.
class AccountStore {
 public:
  enum class Purchase { Bought, AlreadyOwned, NotEnoughPoints };

  virtual ~AccountStore() = default;

  virtual std::optional<Account> Find(const std::string& name) = 0;
  // Inserts the account with the starter cosmetics unless it exists, then reads it, in one
  // transaction: two servers creating one name at once get the same row.
  virtual Account Create(const std::string& name) = 0;
  Account LoadOrCreate(const std::string& name) {
    if (auto found = Find(name)) return *found;
    return Create(name);
  }
  // Adds (or with a negative delta removes, never below 0) points; returns the new balance.
  virtual uint32_t AddPoints(int64_t account_id, int64_t delta) = 0;
  // Buys a cosmetic (1 background, 2 hat) for `cost` points, in one transaction.
  virtual Purchase Buy(int64_t account_id, int kind, uint32_t item, uint32_t cost) = 0;
  // Wears an owned cosmetic; a hat of 0 takes the hat off. False when it is not owned.
  virtual bool Wear(int64_t account_id, int kind, uint32_t item) = 0;
  std::optional<Account> Reload(const Account& account) { return Find(account.name); }

  // Sessions shared with other servers on the same database. A store of one server answers 0
  // and never calls the watcher.
  virtual uint64_t ClaimSession(int64_t /*account_id*/) { return 0; }
  virtual void ReleaseSession(int64_t /*account_id*/, uint64_t /*claim*/) {}
  // `claimed` runs on a thread of the watch for every claim made by any server, this one included;
  // `back` once the watch listens again after the database was away (claims meanwhile went unheard).
  virtual std::unique_ptr<StoreWatch> WatchSessions(std::function<void(const SessionClaim&)> /*claimed*/,
                                                    std::function<void()> /*back*/) {
    return nullptr;
  }
  // The sessions of these accounts as stored now.
  virtual std::vector<SessionClaim> Sessions(const std::vector<int64_t>& /*account_ids*/) { return {}; }
  // Names this process among the servers sharing the database.
  virtual std::string server_id() const { return {}; }
  virtual PoolFigures pool() const { return {}; }
  // Whether calls may come from several threads at once.
  virtual bool thread_safe() const { return false; }
};

struct AccountStoreOptions {
  // "sqlite:PATH", "postgresql://..." (or "postgres://..."); empty: SQLite in `data_dir`.
  std::string url;
  std::filesystem::path data_dir = "server-data";
  StarterCosmetics starter;
  size_t pool_size = 8;
  std::chrono::milliseconds pool_wait{2'000};
  // How long the session watch waits between attempts to reach a database that is away.
  std::chrono::milliseconds reconnect_interval{500};
};

// The store the URL names; a URL of no known kind throws AccountStoreError saying so.
std::unique_ptr<AccountStore> OpenAccountStore(const AccountStoreOptions& options);

}  // namespace pawarena::server
