/*
 * Keeps accounts, points and owned cosmetics in one SQLite file. The constructor opens it, creates
 * the tables and then prepares the statements, which each method binds, steps and resets through
 * StatementScope. Create and Buy wrap their steps in a transaction that is rolled back on an
 * exception. The connection and statements are shared without a lock here, so calls must not
 * overlap.
 */
#include "server/sqlite_account_store.h"

#include <sqlite3.h>

#include <algorithm>

namespace pawarena::server {
namespace {

// These numbers are stored in owned.kind and arrive as the plain int kind of Buy and Wear, so
// changing them would misread existing files.
enum class CosmeticKind : int { Background = 1, Hat = 2 };

// Resets a statement when a scope ends, whatever path it leaves by.
struct StatementScope {
  sqlite3_stmt* stmt;
  ~StatementScope() {
    // A statement that has been stepped refuses new bindings until it is reset, and an unfinished
    // SELECT would hold its read transaction open.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

}  // namespace

SqliteAccountStore::SqliteAccountStore(const std::filesystem::path& file, StarterCosmetics starter) : starter_(starter) {
  // SQLite creates a missing file but not its directories.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
    // A failed open usually still leaves a handle, which holds the reason, so the text is copied
    // before the close.
    std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw AccountStoreError("cannot open account database " + file.string() + ": " + reason);
  }
  // Waits up to two seconds for another connection's lock before a call fails as busy.
  sqlite3_busy_timeout(db_, 2000);
  // WAL with NORMAL sync: a new account costs one WAL append instead of a full fsync'd journal.
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
  // SQLite leaves foreign keys unchecked unless each connection turns them on.
  Exec("PRAGMA foreign_keys=ON");
  // Has to come before the statements, which cannot be prepared against missing tables.
  Migrate();
  find_ = Prepare("SELECT id, name, points, curbg, curhat FROM accounts WHERE name = ?1");
  insert_ = Prepare(
      "INSERT INTO accounts (name, points, curbg, curhat) VALUES (?1, ?2, ?3, ?4) ON CONFLICT (name) DO NOTHING");
  // Nothing here deletes from owned, so rowid order is the order in which items were gained.
  owned_ = Prepare("SELECT kind, item FROM owned WHERE account_id = ?1 ORDER BY rowid");
  own_ = Prepare("INSERT OR IGNORE INTO owned (account_id, kind, item) VALUES (?1, ?2, ?3)");
  // Stops at zero: 30 points with a change of -50 become 0, not -20.
  add_points_ = Prepare("UPDATE accounts SET points = MAX(0, points + ?2) WHERE id = ?1");
  points_ = Prepare("SELECT points FROM accounts WHERE id = ?1");
  owns_ = Prepare("SELECT 1 FROM owned WHERE account_id = ?1 AND kind = ?2 AND item = ?3");
  wear_bg_ = Prepare("UPDATE accounts SET curbg = ?2 WHERE id = ?1");
  wear_hat_ = Prepare("UPDATE accounts SET curhat = ?2 WHERE id = ?1");
}

SqliteAccountStore::~SqliteAccountStore() {
  // sqlite3_close refuses while statements remain, so they are finalized first; a null one is
  // ignored.
  for (sqlite3_stmt* s : {find_, insert_, owned_, own_, add_points_, points_, owns_, wear_bg_, wear_hat_}) {
    sqlite3_finalize(s);
  }
  sqlite3_close(db_);
}

void SqliteAccountStore::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is SQLite's own allocation: copied, then freed before the throw.
    std::string reason = error ? error : "unknown error";
    sqlite3_free(error);
    throw AccountStoreError(std::string("account database: ") + reason);
  }
}

void SqliteAccountStore::Migrate() {
  // Takes the write lock at once, so two processes opening a new file set it up one after the
  // other, and each sees all of the tables or none.
  Exec("BEGIN IMMEDIATE");
  try {
    // Files from before the version table hold version 1's tables already.
    Exec(
        "CREATE TABLE IF NOT EXISTS accounts ("
        " id INTEGER PRIMARY KEY,"
        " name TEXT NOT NULL UNIQUE,"
        " points INTEGER NOT NULL DEFAULT 0,"
        " curbg INTEGER NOT NULL DEFAULT 0,"
        " curhat INTEGER NOT NULL DEFAULT 0)");
    Exec(
        "CREATE TABLE IF NOT EXISTS owned ("
        " account_id INTEGER NOT NULL REFERENCES accounts(id),"
        " kind INTEGER NOT NULL,"
        " item INTEGER NOT NULL,"
        " PRIMARY KEY (account_id, kind, item))");
    Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    // Adds version 1 only to an empty table, so opening the file again leaves the recorded version
    // alone.
    Exec("INSERT INTO schema_version (version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version)");
    Exec("COMMIT");
  } catch (...) {
    // Called directly rather than through Exec, whose own exception would replace the one being
    // passed on.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

sqlite3_stmt* SqliteAccountStore::Prepare(const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    throw AccountStoreError(std::string("account database: ") + sqlite3_errmsg(db_));
  }
  return stmt;
}

std::optional<Account> SqliteAccountStore::Find(const std::string& name) {
  StatementScope scope{find_};
  // SQLITE_TRANSIENT makes SQLite copy the name, and the explicit size keeps zero bytes inside it.
  sqlite3_bind_text(find_, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(find_);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw AccountStoreError(std::string("account lookup: ") + sqlite3_errmsg(db_));
  Account account;
  account.id = sqlite3_column_int64(find_, 0);
  // By the stored length: a name read as a C string would end at its first zero byte.
  const auto* name_text = reinterpret_cast<const char*>(sqlite3_column_text(find_, 1));
  account.name.assign(name_text ? name_text : "", static_cast<size_t>(sqlite3_column_bytes(find_, 1)));
  account.points = static_cast<uint32_t>(sqlite3_column_int64(find_, 2));
  account.curbg = static_cast<uint32_t>(sqlite3_column_int64(find_, 3));
  account.curhat = static_cast<uint32_t>(sqlite3_column_int64(find_, 4));
  // Uses owned_, a different statement, so find_ can stay on its row meanwhile.
  LoadOwned(account);
  return account;
}

void SqliteAccountStore::LoadOwned(Account& account) {
  StatementScope scope{owned_};
  sqlite3_bind_int64(owned_, 1, account.id);
  while (sqlite3_step(owned_) == SQLITE_ROW) {
    // Kind 1 goes to backgrounds and every other value to hats.
    auto kind = static_cast<CosmeticKind>(sqlite3_column_int(owned_, 0));
    auto item = static_cast<uint32_t>(sqlite3_column_int64(owned_, 1));
    (kind == CosmeticKind::Background ? account.backgrounds : account.hats).push_back(item);
  }
}

// Returns the account whether or not it is new: for a name already taken the insert does nothing
// and Find reads the existing row.
Account SqliteAccountStore::Create(const std::string& name) {
  // Write-locked from the start, so the insert and the read see one state of the file.
  Exec("BEGIN IMMEDIATE");
  try {
    {
      StatementScope scope{insert_};
      sqlite3_bind_text(insert_, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert_, 2, starter_.points);
      sqlite3_bind_int64(insert_, 3, starter_.background);
      sqlite3_bind_int64(insert_, 4, starter_.hat);
      if (sqlite3_step(insert_) != SQLITE_DONE) {
        throw AccountStoreError(std::string("account insert: ") + sqlite3_errmsg(db_));
      }
    }
    // Zero changes means the name was there already. Starter items are then not given again, and
    // the last insert id, which would belong to some earlier row, is not used.
    if (sqlite3_changes(db_) > 0) {
      const int64_t id = sqlite3_last_insert_rowid(db_);
      for (auto [kind, item] :
           {std::pair{CosmeticKind::Background, starter_.background}, std::pair{CosmeticKind::Hat, starter_.hat}}) {
        StatementScope scope{own_};
        sqlite3_bind_int64(own_, 1, id);
        sqlite3_bind_int(own_, 2, static_cast<int>(kind));
        sqlite3_bind_int64(own_, 3, item);
        if (sqlite3_step(own_) != SQLITE_DONE) {
          throw AccountStoreError(std::string("account insert: ") + sqlite3_errmsg(db_));
        }
      }
    }
    // Read before COMMIT, still under the write lock, so a missing row rolls everything back.
    std::optional<Account> account = Find(name);
    if (!account) throw AccountStoreError("account insert: the new row is not there");
    Exec("COMMIT");
    return *account;
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

uint32_t SqliteAccountStore::AddPoints(int64_t account_id, int64_t delta) {
  {
    StatementScope scope{add_points_};
    sqlite3_bind_int64(add_points_, 1, account_id);
    sqlite3_bind_int64(add_points_, 2, delta);
    if (sqlite3_step(add_points_) != SQLITE_DONE) {
      throw AccountStoreError(std::string("points update: ") + sqlite3_errmsg(db_));
    }
  }
  StatementScope scope{points_};
  sqlite3_bind_int64(points_, 1, account_id);
  // An unknown account matches no row in the update or here, and gives 0.
  if (sqlite3_step(points_) != SQLITE_ROW) return 0;
  return static_cast<uint32_t>(sqlite3_column_int64(points_, 0));
}

bool SqliteAccountStore::Owns(int64_t account_id, int kind, uint32_t item) {
  StatementScope scope{owns_};
  sqlite3_bind_int64(owns_, 1, account_id);
  sqlite3_bind_int(owns_, 2, kind);
  sqlite3_bind_int64(owns_, 3, item);
  // The three columns are the table's primary key, so there is one row at most and a single step
  // answers.
  return sqlite3_step(owns_) == SQLITE_ROW;
}

AccountStore::Purchase SqliteAccountStore::Buy(int64_t account_id, int kind, uint32_t item, uint32_t cost) {
  // The write lock covers the checks and both writes, so no other connection can spend the points
  // or add the item in between.
  Exec("BEGIN IMMEDIATE");
  try {
    Purchase result = Purchase::Bought;
    // Checked before the points, so an owned item is not charged twice and reports AlreadyOwned
    // even when the account is short of points.
    if (Owns(account_id, kind, item)) {
      result = Purchase::AlreadyOwned;
    } else {
      uint32_t points = 0;
      {
        StatementScope scope{points_};
        sqlite3_bind_int64(points_, 1, account_id);
        if (sqlite3_step(points_) == SQLITE_ROW) points = static_cast<uint32_t>(sqlite3_column_int64(points_, 0));
      }
      // An exact match is enough: 100 points buy an item costing 100 and leave 0. Past this check
      // the statement's floor at zero cannot hide a shortfall.
      if (points < cost) {
        result = Purchase::NotEnoughPoints;
      } else {
        {
          StatementScope scope{add_points_};
          sqlite3_bind_int64(add_points_, 1, account_id);
          // Widened before negating: in 32 unsigned bits, minus 60 would be 4294967236 and add
          // points.
          sqlite3_bind_int64(add_points_, 2, -static_cast<int64_t>(cost));
          if (sqlite3_step(add_points_) != SQLITE_DONE) throw AccountStoreError(sqlite3_errmsg(db_));
        }
        StatementScope scope{own_};
        sqlite3_bind_int64(own_, 1, account_id);
        sqlite3_bind_int(own_, 2, kind);
        sqlite3_bind_int64(own_, 3, item);
        if (sqlite3_step(own_) != SQLITE_DONE) throw AccountStoreError(sqlite3_errmsg(db_));
      }
    }
    // Refusals commit too; they have written nothing, and the commit just ends the transaction.
    Exec("COMMIT");
    return result;
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

bool SqliteAccountStore::Wear(int64_t account_id, int kind, uint32_t item) {
  // Item 0 stands for no hat and needs no ownership; a background has no such exception and must
  // be owned.
  const bool taking_off_hat = kind == static_cast<int>(CosmeticKind::Hat) && item == 0;
  if (!taking_off_hat && !Owns(account_id, kind, item)) return false;
  sqlite3_stmt* stmt = kind == static_cast<int>(CosmeticKind::Background) ? wear_bg_ : wear_hat_;
  StatementScope scope{stmt};
  sqlite3_bind_int64(stmt, 1, account_id);
  sqlite3_bind_int64(stmt, 2, item);
  if (sqlite3_step(stmt) != SQLITE_DONE) throw AccountStoreError(sqlite3_errmsg(db_));
  return true;
}

}  // namespace pawarena::server
