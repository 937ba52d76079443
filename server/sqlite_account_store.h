#pragma once

#include <filesystem>

#include "server/account_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pawarena::server {

// Accounts in one SQLite file, the store of a server on its own. Every statement is prepared
// once with bound parameters. Not thread-safe: the game thread owns it.
class SqliteAccountStore : public AccountStore {
 public:
  SqliteAccountStore(const std::filesystem::path& file, StarterCosmetics starter);
  ~SqliteAccountStore() override;
  SqliteAccountStore(const SqliteAccountStore&) = delete;
  SqliteAccountStore& operator=(const SqliteAccountStore&) = delete;

  std::optional<Account> Find(const std::string& name) override;
  Account Create(const std::string& name) override;
  uint32_t AddPoints(int64_t account_id, int64_t delta) override;
  Purchase Buy(int64_t account_id, int kind, uint32_t item, uint32_t cost) override;
  bool Wear(int64_t account_id, int kind, uint32_t item) override;

 private:
  void Exec(const char* sql);
  void Migrate();
  sqlite3_stmt* Prepare(const char* sql);
  void LoadOwned(Account& account);
  bool Owns(int64_t account_id, int kind, uint32_t item);

  sqlite3* db_ = nullptr;
  StarterCosmetics starter_;
  sqlite3_stmt* find_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* owned_ = nullptr;
  sqlite3_stmt* own_ = nullptr;
  sqlite3_stmt* add_points_ = nullptr;
  sqlite3_stmt* points_ = nullptr;
  sqlite3_stmt* owns_ = nullptr;
  sqlite3_stmt* wear_bg_ = nullptr;
  sqlite3_stmt* wear_hat_ = nullptr;
};

}  // namespace pawarena::server
