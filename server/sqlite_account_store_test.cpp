/*
 * Exercises the SQLite account store through its public calls, against a real database file in a
 * temporary folder that each test gets anew and that is deleted afterwards. The fixture builds no
 * store itself. Each test opens its own, so it can lay out the file beforehand, or close the store
 * and open the file again. Results are judged by what the calls return, except for the schema
 * version, which is read through a plain sqlite3 connection.
 */
#include "server/sqlite_account_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>

namespace pawarena::server {
namespace {

class SqliteAccountStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pawarena-accounts-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // SetUp makes dir_ but not the "data" folder inside it, so opening a store here also needs the
  // missing parent folder to be made.
  std::filesystem::path file() const { return dir_ / "data" / "accounts.db"; }

  std::filesystem::path dir_;
  // The three values all differ, so a mix-up of background, hat and points shows in the checks.
  StarterCosmetics starter_{.background = 3001, .hat = 4002, .points = 100};
};

TEST_F(SqliteAccountStoreTest, NewNameCreatesAccountWithStarterCosmetics) {
  SqliteAccountStore store(file(), starter_);
  EXPECT_FALSE(store.Find("mia").has_value());
  Account a = store.LoadOrCreate("mia");
  EXPECT_EQ(a.name, "mia");
  EXPECT_EQ(a.backgrounds, std::vector<uint32_t>{3001});
  EXPECT_EQ(a.hats, std::vector<uint32_t>{4002});
  EXPECT_EQ(a.curbg, 3001u);
  EXPECT_EQ(a.curhat, 4002u);
  EXPECT_EQ(a.points, 100u);
  Account again = store.LoadOrCreate("mia");
  EXPECT_EQ(again.id, a.id) << "a known name must not create a second account";
}

TEST_F(SqliteAccountStoreTest, NamesAreReadBackByTheirStoredLength) {
  SqliteAccountStore store(file(), starter_);
  // The explicit length keeps all three bytes. Built from the pointer alone, the string would end
  // at the zero byte and equal "V", the other name in this test.
  const std::string with_zero("V\0x", 3);
  const Account plain = store.LoadOrCreate("V");
  const Account zero = store.LoadOrCreate(with_zero);
  EXPECT_NE(zero.id, plain.id);
  EXPECT_EQ(zero.name, with_zero);
  ASSERT_TRUE(store.Reload(zero));
  EXPECT_EQ(store.Reload(zero)->id, zero.id) << "the reload must not land on V's row";
}

TEST_F(SqliteAccountStoreTest, AccountsAndPointsSurviveReopening) {
  int64_t id = 0;
  {
    // The inner scope destroys this store before the next one opens the file, so the later values
    // can only come from disk.
    SqliteAccountStore store(file(), starter_);
    id = store.LoadOrCreate("小明").id;
    store.LoadOrCreate("other");
    EXPECT_EQ(store.AddPoints(id, 10), 110u);
    EXPECT_EQ(store.AddPoints(id, -500), 0u) << "points never go below zero";
    // The starter 100 plus 10 gives 110, and taking 500 away would give -390, held at 0. Getting
    // 30 here shows that 0 was stored too: a stored -390 would still be below zero after adding
    // 30.
    EXPECT_EQ(store.AddPoints(id, 30), 30u);
  }
  SqliteAccountStore reopened(file(), starter_);
  auto found = reopened.Find("小明");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, id);
  EXPECT_EQ(found->points, 30u);
  EXPECT_EQ(found->hats, std::vector<uint32_t>{4002});
  EXPECT_TRUE(reopened.Find("other").has_value());
}

TEST_F(SqliteAccountStoreTest, NamesAreDataNotSql) {
  SqliteAccountStore store(file(), starter_);
  const std::vector<std::string> names = {"x'); DROP TABLE accounts; --", "a\"b", "%", "_", "a b"};
  for (const auto& name : names) store.LoadOrCreate(name);
  for (const auto& name : names) {
    auto found = store.Find(name);
    ASSERT_TRUE(found.has_value()) << name;
    EXPECT_EQ(found->name, name);
  }
  // If stored names were compared as patterns, "%" would match "ab".
  EXPECT_FALSE(store.Find("ab").has_value()) << "a pattern character must match only itself";
}

TEST_F(SqliteAccountStoreTest, AFileFromBeforeTheSchemaVersionKeepsItsAccounts) {
  std::filesystem::create_directories(file().parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  // These tables are made by hand without a schema_version table. The first insert into the empty
  // accounts table gets id 1, which is why the owned rows can name account 1. Kind 1 holds the
  // background and kind 2 the hat.
  for (const char* sql : {
           "CREATE TABLE accounts (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
           " points INTEGER NOT NULL DEFAULT 0, curbg INTEGER NOT NULL DEFAULT 0, curhat INTEGER NOT NULL DEFAULT 0)",
           "CREATE TABLE owned (account_id INTEGER NOT NULL REFERENCES accounts(id), kind INTEGER NOT NULL,"
           " item INTEGER NOT NULL, PRIMARY KEY (account_id, kind, item))",
           "INSERT INTO accounts (name, points, curbg, curhat) VALUES ('old', 55, 3001, 4002)",
           "INSERT INTO owned VALUES (1, 1, 3001), (1, 2, 4002)"}) {
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3_close(db);
  {
    SqliteAccountStore store(file(), starter_);
    const auto old = store.Find("old");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->points, 55u);
    EXPECT_EQ(old->hats, std::vector<uint32_t>{4002});
    // Id 2 shows that the new account went into the existing table, after the old row.
    EXPECT_EQ(store.LoadOrCreate("new").id, 2);
  }
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  int version = 0;
  // The callback runs once for each row. Without the table or a row in it, version stays 0 and the
  // check below fails, so the result of this call needs no check of its own.
  sqlite3_exec(
      db, "SELECT version FROM schema_version",
      [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = std::atoi(values[0]);
        return 0;
      },
      &version, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(version, 1);
}

TEST_F(SqliteAccountStoreTest, UnopenableFileIsAnError) {
  // A folder stands where the database file should be, so opening fails whatever rights the test
  // runs with.
  std::filesystem::create_directories(dir_ / "blocked.db");
  EXPECT_THROW(SqliteAccountStore(dir_ / "blocked.db", starter_), AccountStoreError);
}

}  // namespace
}  // namespace pawarena::server
