/*
 * Exercises the account store through its interface, running one set of cases on both SQLite and
 * PostgreSQL, then checks schema versioning and the errors that unusable URLs give. The
 * parameterised cases get a fresh database from SetUp, and opening several stores on it plays the
 * part of several servers. In the racing cases the threads spin on a counter until all have
 * arrived, so their calls overlap as closely as the scheduler allows. Results go to atomics or to
 * a slot per thread and are read after the joins.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "server/account_store.h"
#include "server/postgres_account_store.h"
#include "server/postgres_cluster.h"
#include "server/server_log.h"

namespace pawarena::server {
namespace {

// Both backends behind one interface: each case runs against SQLite and a real PostgreSQL.
class AccountStoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    dir_ = std::filesystem::temp_directory_path() / ("pawarena-store-" + std::to_string(std::random_device{}()));
    // The cases rely on these numbers: 100 points pay for one purchase of 60 but not for two, and
    // the starter items are what a new account owns and wears.
    options_.starter = {.background = 3001, .hat = 4002, .points = 100};
    options_.url = GetParam() == "sqlite" ? "sqlite:" + (dir_ / "accounts.db").string()
                                          : PostgresCluster::Shared().CreateDatabase();
  }
  // remove_all accepts a path that does not exist, so a PostgreSQL run that made no folder passes
  // here too. Its database is not dropped; it goes with the cluster.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Calls within one case share options_, so they give separate stores on the same database.
  std::unique_ptr<AccountStore> Open() { return OpenAccountStore(options_); }

  std::filesystem::path dir_;
  AccountStoreOptions options_;
};

TEST_P(AccountStoreTest, AccountsPointsAndCosmeticsFollowTheRules) {
  auto store = Open();
  EXPECT_FALSE(store->Find("mia"));
  const Account mia = store->LoadOrCreate("mia");
  EXPECT_EQ(mia.backgrounds, std::vector<uint32_t>{3001});
  EXPECT_EQ(mia.hats, std::vector<uint32_t>{4002});
  EXPECT_EQ(mia.curbg, 3001u);
  EXPECT_EQ(mia.points, 100u);
  EXPECT_EQ(store->LoadOrCreate("mia").id, mia.id);
  EXPECT_EQ(store->Create("mia").id, mia.id) << "creating a known name reads it";

  EXPECT_EQ(store->AddPoints(mia.id, 10), 110u);
  EXPECT_EQ(store->Buy(mia.id, 2, 4007, 60), AccountStore::Purchase::Bought);
  // 110 - 60 leaves 50 points. A price of 1 is affordable, so this answer has to come from the
  // ownership check and not from the balance.
  EXPECT_EQ(store->Buy(mia.id, 2, 4007, 1), AccountStore::Purchase::AlreadyOwned);
  // One point more than the 50 left, which tests the limit exactly.
  EXPECT_EQ(store->Buy(mia.id, 1, 3009, 51), AccountStore::Purchase::NotEnoughPoints);
  EXPECT_TRUE(store->Wear(mia.id, 2, 4007));
  EXPECT_FALSE(store->Wear(mia.id, 1, 3009)) << "not owned";
  EXPECT_TRUE(store->Wear(mia.id, 2, 0)) << "a hat of 0 takes it off";
  // 50 - 500 would be -450; the result is unsigned, so without the floor it would wrap to a huge
  // balance.
  EXPECT_EQ(store->AddPoints(mia.id, -500), 0u) << "points never go below zero";
  const auto now = store->Reload(mia);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->hats, (std::vector<uint32_t>{4002, 4007})) << "in the order they were owned";
  EXPECT_EQ(now->curhat, 0u);
  EXPECT_EQ(now->points, 0u);

  const std::vector<std::string> names = {"x'); DROP TABLE accounts; --", "a\"b", "%", "小明"};
  for (const auto& name : names) EXPECT_EQ(store->LoadOrCreate(name).name, name);
  // The name a"b was stored just above. If the lookup used LIKE, the underscore would match its
  // quote and find that account.
  EXPECT_FALSE(store->Find("a_b")) << "a pattern character matches only itself";
}

// Stores of their own stand for servers of their own: each has its connections.
TEST_P(AccountStoreTest, ServersCreatingOneNewNameAtOnceGetOneAccount) {
  Open();  // the schema, so the race is on the row
  constexpr int kServers = 6;
  std::vector<std::unique_ptr<AccountStore>> stores;
  for (int i = 0; i < kServers; ++i) stores.push_back(Open());
  // Threads write to different elements, so no lock is needed. The -1 stays where a server failed.
  std::vector<int64_t> ids(kServers, -1);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kServers; ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < kServers) std::this_thread::yield();
      // An exception leaving a thread's function would end the whole program, so it is turned into
      // a test failure here.
      try {
        ids[i] = stores[i]->LoadOrCreate("newcomer").id;
      } catch (const AccountStoreError& e) {
        ADD_FAILURE() << "server " << i << ": " << e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 1; i < kServers; ++i) EXPECT_EQ(ids[i], ids[0]) << "server " << i;
  const auto account = stores[0]->Find("newcomer");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->hats, std::vector<uint32_t>{4002}) << "the starter set was given once";
}

TEST_P(AccountStoreTest, ServersBuyingWithTheSamePointsAtOnceSpendThemOnce) {
  const int64_t id = Open()->LoadOrCreate("buyer").id;
  constexpr int kServers = 6;
  std::vector<std::unique_ptr<AccountStore>> stores;
  for (int i = 0; i < kServers; ++i) stores.push_back(Open());
  std::atomic<int> ready{0}, bought{0}, refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kServers; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < kServers) std::this_thread::yield();
      // Each buys another hat for 60 of the 100 points.
      const auto result = stores[i]->Buy(id, 2, 5000 + i, 60);
      // The conditional yields one of the two atomics itself, which is then incremented. The hats
      // differ (5000 to 5005), so a refusal cannot mean that the item was already owned.
      ++(result == AccountStore::Purchase::Bought ? bought : refused);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bought, 1);
  EXPECT_EQ(refused, kServers - 1);
  const auto after = stores[0]->Find("buyer");
  ASSERT_TRUE(after);
  // One purchase: 100 - 60 = 40 points, and the starter hat plus the one bought.
  EXPECT_EQ(after->points, 40u);
  EXPECT_EQ(after->hats.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, AccountStoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(PostgresAccountStoreTest, TheSchemaIsVersionedAndANewerOneIsRefused) {
  SetLogQuiet(true);
  AccountStoreOptions options;
  options.url = PostgresCluster::Shared().CreateDatabase();
  OpenAccountStore(options);
  OpenAccountStore(options);  // a second start finds it current
  // Joining all rows exposes a migration recorded twice: it would read "1,1" instead of "1".
  EXPECT_EQ(PostgresCluster::Value(options.url, "SELECT string_agg(version::text, ',') FROM schema_version"),
            std::to_string(PostgresAccountStore::kSchemaVersion));
  PGconn* conn = PQconnectdb(options.url.c_str());
  PQclear(PQexec(conn, "UPDATE schema_version SET version = 99"));
  PQfinish(conn);
  try {
    OpenAccountStore(options);
    ADD_FAILURE() << "a schema newer than the server's was used";
  } catch (const AccountStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
}

TEST(PostgresAccountStoreTest, ABadDatabaseUrlIsAClearError) {
  struct Case {
    const char* url;
    const char* says;
  };
  // No row needs a running database: the URL is rejected, or its host is a socket folder that does
  // not exist.
  const std::vector<Case> cases = {
      {"mysql://root:secret@db/accounts", "unknown kind"},
      {"sqlite:", "needs a path"},
      {"postgresql://pawarena@/accounts?host=/nonexistent-folder", "database unreachable"},
      {"postgresql://pawarena@/accounts?bogus=1", "invalid URI query parameter"},
  };
  for (const auto& c : cases) {
    AccountStoreOptions options;
    options.url = c.url;
    try {
      OpenAccountStore(options);
      ADD_FAILURE() << c.url << " opened";
    } catch (const AccountStoreError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.says), std::string::npos) << c.url << ": " << what;
      // The first URL carries this word as its password, so that row is the one that tests this.
      EXPECT_EQ(what.find("secret"), std::string::npos) << "the password was shown: " << what;
    }
  }
}

}  // namespace
}  // namespace pawarena::server
