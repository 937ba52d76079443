/*
 * Checks the store service by calling Login directly, without HTTP, and opening the returned
 * tokens with the service's public key. Each test has its own data folder, which outlives a single
 * service, so a test can start a second one on the same files. The login time is fixed, which
 * makes expiry exact.
 */
#include "server/store_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <random>

#include "server/server_log.h"

namespace pawarena::server {
namespace {

class StoreServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    // Only the path is chosen here. The folder does not exist yet, so each first Open also covers
    // a start without a data folder.
    dir_ = std::filesystem::temp_directory_path() / ("pawarena-store-" + std::to_string(std::random_device{}()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::unique_ptr<StoreService> Open() {
    // Hashing with 1 MiB instead of the default 19 MiB keeps the many logins here cheap.
    return std::make_unique<StoreService>(StoreServiceOptions{.data_dir = dir_, .hash_memory = 1u << 20});
  }
  static std::string Request(const std::string& account, const std::string& password, const std::string& nick = "") {
    nlohmann::json j{{"account", account}, {"password", password}};
    // An empty nick leaves the field out altogether, which is the case that gets a default
    // nickname.
    if (!nick.empty()) j["nickname"] = nick;
    return j.dump();
  }

  std::filesystem::path dir_;
  const int64_t now_ = 1'800'000'000;
};

TEST_F(StoreServiceTest, ALoginGetsATokenNamingTheAccountAndItsNicknameUntilItsEnd) {
  auto store = Open();
  auto answer = store->Login(Request("alice", "password-1"), now_);
  ASSERT_EQ(answer.status, 200) << answer.body;
  auto json = nlohmann::json::parse(answer.body);
  auto claims = OpenToken(json["token"].get<std::string>(), store->public_key());
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->account, "alice");
  EXPECT_EQ(claims->expires, now_ + 24 * 3600);
  EXPECT_EQ(claims->nickname, json["nickname"].get<std::string>());
  EXPECT_EQ(claims->nickname.find("alice"), std::string::npos) << "the default nickname is not the login name";

  // The account exists by now, so this login takes the path that changes a stored nickname.
  auto chosen = store->Login(Request("alice", "password-1", "Ally"), now_);
  EXPECT_EQ(OpenToken(nlohmann::json::parse(chosen.body)["token"].get<std::string>(), store->public_key())->nickname,
            "Ally");
}

TEST_F(StoreServiceTest, RefusesWrongPasswordsAndBadRequests) {
  auto store = Open();
  // The account must exist before the cases run: otherwise "password-2" would create it and get
  // 200 instead of 401.
  ASSERT_EQ(store->Login(Request("alice", "password-1"), now_).status, 200);
  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  const std::vector<Case> cases = {
      {"wrong password", Request("alice", "password-2"), 401},
      {"short password", Request("bob", "short"), 400},
      {"bad name", Request(std::string("a\x01", 2), "password-1"), 400},
      {"not JSON", "{", 400},
      {"no password", R"({"account":"alice"})", 400},
  };
  for (const auto& c : cases) {
    auto answer = store->Login(c.body, now_);
    EXPECT_EQ(answer.status, c.status) << c.what;
    // A refusal must carry no token, and the search also catches the word inside an error text.
    EXPECT_EQ(answer.body.find("token"), std::string::npos) << c.what;
  }
}

TEST_F(StoreServiceTest, TheSigningKeyIsMadeOnceAndKeptPrivately) {
  TokenPublicKey first{};
  std::string token;
  {
    // This service is destroyed before the second one opens the folder, so the key and account
    // compared below have been through the files.
    auto store = Open();
    first = store->public_key();
    token = nlohmann::json::parse(store->Login(Request("alice", "password-1"), now_).body)["token"];
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "store_signing.key").c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto again = Open();
  EXPECT_EQ(again->public_key(), first);
  // A token signed before the restart must still verify with the key read back from disk.
  EXPECT_TRUE(OpenToken(token, again->public_key()));
  EXPECT_EQ(again->Login(Request("alice", "password-1"), now_).status, 200) << "the account was kept";
}

}  // namespace
}  // namespace pawarena::server
