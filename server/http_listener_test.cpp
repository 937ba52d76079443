#include "server/http_listener.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <random>

#include "server/server_log.h"

namespace pawarena::server {
namespace {

class HttpListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    base_ = std::filesystem::temp_directory_path() / ("pawarena-http-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(base_ / "content" / "1.0.1");
    std::ofstream(base_ / "ServerConfig.json") << R"({"tap_1.0.0":{"appVersion":"1.0.0","notice":""}})";
    std::ofstream(base_ / "content" / "1.0.1" / "patch.zip", std::ios::binary) << std::string("PK\x03\x04", 4);
    std::ofstream(base_ / "secret.txt") << "secret";
  }
  void TearDown() override {
    listener_.reset();
    std::filesystem::remove_all(base_);
  }

  httplib::Client Start(bool admin) {
    HttpListenerOptions options;
    options.port = 0;
    options.server_config = base_ / "ServerConfig.json";
    options.content_dir = base_ / "content";
    options.admin = admin;
    AdminHooks hooks;
    hooks.drop = [this](const std::string& account) {
      dropped_.push_back(account);
      return account == "known";
    };
    hooks.mute = [this](const std::string& account, int seconds) {
      muted_.emplace_back(account, seconds);
      return account == "known";
    };
    listener_ = std::make_unique<HttpListener>(options, hooks);
    EXPECT_TRUE(listener_->Start());
    return httplib::Client("127.0.0.1", listener_->port());
  }

  std::filesystem::path base_;
  std::unique_ptr<HttpListener> listener_;
  std::vector<std::string> dropped_;
  std::vector<std::pair<std::string, int>> muted_;
};

TEST_F(HttpListenerTest, ServesConfigurationAndContentAndNothingOutside) {
  auto client = Start(false);
  struct Case {
    std::string path;
    int status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/ServerConfig.json", 200, R"({"tap_1.0.0":{"appVersion":"1.0.0","notice":""}})"},
      {"/1.0.1/patch.zip", 200, std::string("PK\x03\x04", 4)},
      {"/1.0.1/missing.zip", 404, ""},
      {"/../secret.txt", 404, ""},
      {"/%2e%2e/secret.txt", 404, ""},
      {"/1.0.1/..%2f..%2fsecret.txt", 404, ""},
  };
  for (const auto& c : cases) {
    auto res = client.Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(res->body, c.body) << c.path;
    }
  }
  auto admin = client.Post("/admin/drop?account=known");
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->status, 404) << "admin endpoints exist only with admin on";
  EXPECT_TRUE(dropped_.empty());
}

TEST_F(HttpListenerTest, AdminEndpointsReachTheHooksWithCheckedArguments) {
  auto client = Start(true);
  struct Case {
    std::string path;
    int status;
  };
  const std::vector<Case> cases = {
      {"/admin/drop?account=known", 200},     {"/admin/drop?account=nobody", 404},
      {"/admin/drop", 400},                   {"/admin/mute?account=known&seconds=15", 200},
      {"/admin/mute?account=known&seconds=x", 400}, {"/admin/mute?account=known&seconds=-1", 400},
      {"/admin/mute?account=known", 400},     {"/admin/mute?account=nobody&seconds=2", 404},
  };
  for (const auto& c : cases) {
    auto res = client.Post(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
  }
  EXPECT_EQ(dropped_, (std::vector<std::string>{"known", "nobody"}));
  EXPECT_EQ(muted_, (std::vector<std::pair<std::string, int>>{{"known", 15}, {"nobody", 2}}));
}

TEST_F(HttpListenerTest, MissingConfigurationIs404AndBusyPortFails) {
  auto client = Start(false);
  std::filesystem::remove(base_ / "ServerConfig.json");
  auto res = client.Get("/ServerConfig.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);

  HttpListenerOptions same;
  same.port = listener_->port();
  HttpListener second(same, {});
  EXPECT_FALSE(second.Start());
}

}  // namespace
}  // namespace pawarena::server
