#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

// Accounts in one SQLite file. Every statement is prepared once with bound parameters.
// Not thread-safe: the game thread owns it.
class AccountStore {
 public:
  AccountStore(const std::filesystem::path& file, StarterCosmetics starter);
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  // The account of that name, created with the starter cosmetics when it is new.
  Account LoadOrCreate(const std::string& name);
  std::optional<Account> Find(const std::string& name);
  // Adds (or with a negative delta removes, never below 0) points; returns the new balance.
  uint32_t AddPoints(int64_t account_id, int64_t delta);

  enum class Purchase { Bought, AlreadyOwned, NotEnoughPoints };
  // Buys a cosmetic (1 background, 2 hat) for `cost` points, in one transaction.
  Purchase Buy(int64_t account_id, int kind, uint32_t item, uint32_t cost);
  // Wears an owned cosmetic; a hat of 0 takes the hat off. False when it is not owned.
  bool Wear(int64_t account_id, int kind, uint32_t item);
  // The account as stored now.
  std::optional<Account> Reload(const Account& account) { return Find(account.name); }

 private:
  void Exec(const char* sql);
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
