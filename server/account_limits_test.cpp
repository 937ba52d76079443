#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

#include "server/game_server_fixture.h"
#include "server/http_listener.h"
#include "server/test_tokens.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server {
namespace {

using wire::Protocol;

// The first frame of a login's answer: C2S_LOGIN, or S2C_ERROR_CODE when it was refused.
std::optional<TestClient::Frame> LoginAnswer(TestClient& c, const std::string& name) {
  ::Login login;
  login.set_account(name);
  login.set_token(TestToken(name));
  c.Send(Protocol::C2S_LOGIN, login);
  return c.Next();
}

bool Refused(const std::optional<TestClient::Frame>& f, ErrorCode code) {
  return f && f->id == Protocol::S2C_ERROR_CODE && f->As<ErrCode>().code() == static_cast<uint32_t>(code);
}

TEST_F(GameServerTest, NewAccountsFromOneAddressAreLimitedPerMinuteWithOneLogLine) {
  std::mutex lock;
  int limit_lines = 0;
  SetLogObserver([&](const std::string&, const std::string& line) {
    std::lock_guard hold(lock);
    if (line.find("a minute refused") != std::string::npos) ++limit_lines;
  });
  options_.virtual_time = true;
  options_.new_accounts_per_minute = 2;
  StartServer();
  std::vector<std::unique_ptr<TestClient>> clients;
  auto login = [&](const std::string& name) {
    clients.push_back(Client());
    return LoginAnswer(*clients.back(), name);
  };
  EXPECT_EQ(login("n1")->id, Protocol::C2S_LOGIN);
  EXPECT_EQ(login("n2")->id, Protocol::C2S_LOGIN);
  EXPECT_TRUE(Refused(login("n3"), ErrorCode::LoginFail)) << "the third new account in a minute";
  EXPECT_TRUE(Refused(login("n4"), ErrorCode::LoginFail));
  EXPECT_EQ(login("n1")->id, Protocol::C2S_LOGIN) << "known accounts are not limited";
  server_->AdvanceTime(std::chrono::seconds(59));
  EXPECT_TRUE(Refused(login("n3"), ErrorCode::LoginFail));
  server_->AdvanceTime(std::chrono::seconds(1));
  EXPECT_EQ(login("n3")->id, Protocol::C2S_LOGIN) << "a new minute";
  server_.reset();
  SetLogObserver({});
  EXPECT_EQ(limit_lines, 1) << "one line a minute, not one per refusal";
}

TEST_F(GameServerTest, MetricsAreServedInThePrometheusFormatOnlyWithAdmin) {
  StartServer();
  auto c = Client();
  c->Login("watched");
  EXPECT_TRUE(LoginAnswer(*Client(), "bad\nname").has_value());
  AdminHooks hooks;
  hooks.metrics = [this] { return server_->Metrics(); };
  for (bool admin : {true, false}) {
    HttpListenerOptions http;
    http.port = 0;
    http.admin = admin;
    http.admin_token_file = dir_ / "admin_token";
    HttpListener listener(http, hooks);
    ASSERT_TRUE(listener.Start());
    httplib::Client client("127.0.0.1", listener.port());
    if (!admin) {
      auto res = client.Get("/metrics");
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 404) << "without --admin there is no /metrics";
      continue;
    }
    EXPECT_EQ(client.Get("/metrics")->status, 401) << "the figures need the run's admin token";
    client.set_bearer_token_auth(listener.admin_token());
    auto res = client.Get("/metrics");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; version=0.0.4");
    for (const char* line : {"# TYPE pawarena_players_connected gauge\npawarena_players_connected 1\n",
                             "\npawarena_logins_total 1\n", "\npawarena_login_refusals_total 1\n",
                             "\npawarena_frames_in_total 2\n", "\npawarena_games_running 0\n",
                             "\npawarena_db_pool_in_use 0\n"}) {
      EXPECT_NE(res->body.find(line), std::string::npos) << line << " in\n" << res->body;
    }
  }
}

}  // namespace
}  // namespace pawarena::server
