/*
 * Tests the listener over real loopback sockets, with files in a temporary directory and hooks
 * that record their calls. Start in the fixture brings up a server on a free port and returns a
 * client for it. The cases then compare status codes, and the recorded calls show which requests
 * got as far as a hook. Exchange sends raw bytes where the exact form of the request matters.
 */
#include "server/http_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "server/server_log.h"

namespace pawarena::server {
namespace {

class HttpListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    // A random suffix keeps runs that overlap from sharing a directory.
    base_ = std::filesystem::temp_directory_path() / ("pawarena-http-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(base_ / "content" / "1.0.1");
    std::ofstream(base_ / "ServerConfig.json") << R"({"tap_1.0.0":{"appVersion":"1.0.0","notice":""}})";
    std::ofstream(base_ / "content" / "1.0.1" / "patch.zip", std::ios::binary) << std::string("PK\x03\x04", 4);
    // Lies beside the content folder, not in it, so a path that climbs out would find a real file
    // to serve.
    std::ofstream(base_ / "secret.txt") << "secret";
  }
  void TearDown() override {
    // The listener goes first, so its threads are finished before the files they serve are
    // removed.
    listener_.reset();
    std::filesystem::remove_all(base_);
  }

  // Replaces a listener from an earlier call. The client must be made after Start, when port()
  // holds the port the system chose.
  httplib::Client Start(bool admin) {
    HttpListenerOptions options;
    options.port = 0;
    options.server_config = base_ / "ServerConfig.json";
    options.content_dir = base_ / "content";
    options.admin = admin;
    options.admin_token_file = base_ / "data" / "admin_token";
    AdminHooks hooks;
    // Records the account before judging it, so refused accounts show up in dropped_ too. Hooks
    // run on the listener's threads; tests read the records after the answer has come back.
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
  // The last three paths aim at secret.txt by plain dots, encoded dots and encoded slashes. Each
  // has to look like a missing file.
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
  // With admin off no route matches, and a POST does not fall back to files.
  auto admin = client.Post("/admin/drop?account=known");
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->status, 404) << "admin endpoints exist only with admin on";
  EXPECT_TRUE(dropped_.empty());
}

TEST_F(HttpListenerTest, AdminEndpointsReachTheHooksWithCheckedArguments) {
  auto client = Start(true);
  client.set_bearer_token_auth(listener_->admin_token());
  struct Case {
    std::string path;
    int status;
  };
  // A 400 comes from the argument check and a 404 from the hook's answer, so the two also tell how
  // far a request got.
  const std::vector<Case> cases = {
      {"/admin/drop?account=known", 200},
      {"/admin/drop?account=nobody", 404},
      {"/admin/drop", 400},
      {"/admin/mute?account=known&seconds=15", 200},
      {"/admin/mute?account=known&seconds=x", 400},
      {"/admin/mute?account=known&seconds=-1", 400},
      {"/admin/mute?account=known", 400},
      {"/admin/mute?account=nobody&seconds=2", 404},
  };
  for (const auto& c : cases) {
    auto res = client.Post(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
  }
  // Requests answered with 400 leave no entry; those for "nobody" do, because the hook itself
  // turns them down.
  EXPECT_EQ(dropped_, (std::vector<std::string>{"known", "nobody"}));
  EXPECT_EQ(muted_, (std::vector<std::pair<std::string, int>>{{"known", 15}, {"nobody", 2}}));
}

TEST_F(HttpListenerTest, AdminRoutesNeedTheRunsTokenAndNoOrigin) {
  auto client = Start(true);
  const std::string token = listener_->admin_token();
  ASSERT_EQ(token.size(), 64u);
  std::ifstream file(base_ / "data" / "admin_token");
  std::string written;
  std::getline(file, written);
  EXPECT_EQ(written, token) << "the token is in the file the runners read";
  // Masked to the permission bits, the mode has to be exactly 0600.
  EXPECT_EQ(std::filesystem::status(base_ / "data" / "admin_token").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  // The wrong token has the right length, so it reaches the byte comparison, while the shortened
  // one fails on length. The web page case carries the valid token, so its 403 can come only from
  // the Origin header.
  const std::vector<Case> cases = {
      {"no token", {}, 401},
      {"a wrong token", {{"Authorization", "Bearer " + std::string(64, '0')}}, 401},
      {"the token cut short", {{"Authorization", "Bearer " + token.substr(0, 63)}}, 401},
      {"the token without Bearer", {{"Authorization", token}}, 401},
      {"from a web page", {{"Authorization", "Bearer " + token}, {"Origin", "http://evil.example"}}, 403},
      {"the token", {{"Authorization", "Bearer " + token}}, 200},
  };
  for (const auto& c : cases) {
    auto res = client.Post("/admin/drop?account=known", c.headers, "", "text/plain");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
  }
  EXPECT_EQ(dropped_, std::vector<std::string>{"known"}) << "only the request with the token reached the hook";

  // A route registered as admin by anyone else is guarded the same way.
  listener_.reset();
  HttpListenerOptions options;
  options.port = 0;
  options.admin = true;
  options.admin_token_file = base_ / "data" / "admin_token";
  // Passes no hooks, since this part needs just the guard on a route added from outside.
  HttpListener other(options, {});
  other.Route("GET", "/admin/figures", HttpListener::Access::Admin, [](const HttpRequest&) {
    return HttpResponse{200, "text/plain", "figures\n"};
  });
  ASSERT_TRUE(other.Start());
  httplib::Client figures("127.0.0.1", other.port());
  EXPECT_EQ(figures.Get("/admin/figures")->status, 401);
  figures.set_bearer_token_auth(other.admin_token());
  EXPECT_EQ(figures.Get("/admin/figures")->body, "figures\n");
  EXPECT_NE(other.admin_token(), token) << "a new token each run";
}

// Writes `request` on a new connection and reads until the answer's status line is complete
// or `patience` runs out without a byte.
std::string Exchange(uint16_t port, const std::string& request, std::chrono::milliseconds patience) {
  // A plain socket sends the request exactly as written, whereas a client library might add
  // headers such as Content-Length.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{};
  // Splits the patience into whole seconds and the rest in microseconds: 2500 ms becomes 2 s and
  // 500000 us. It applies to each read, not to the whole exchange.
  tv.tv_sec = static_cast<time_t>(patience.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((patience.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char chunk[512];
    // The search runs before each read, so a status line split over two reads is joined and no
    // read waits once it is complete.
    for (ssize_t n; answer.find("\r\n") == std::string::npos && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
      answer.append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  // After a failed connection or a timeout without data this is empty, which matches no expected
  // status line.
  return answer.substr(0, answer.find("\r\n"));
}

// A server that waited for a body here would let the patience run out, and the comparison would
// fail on an empty answer.
TEST_F(HttpListenerTest, APostWithoutLengthOrBodyIsAnsweredAtOnce) {
  Start(true);
  // As curl -X POST sends it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/admin/drop?account=known", "HTTP/1.1 200 OK"},
      {"/admin/mute?account=known&seconds=3", "HTTP/1.1 200 OK"},
      {"/admin/drop?account=nobody", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& [path, status] : cases) {
    // The blank line follows the headers directly, with neither Content-Length nor
    // Transfer-Encoding, so Begin accepts it as a request without a body.
    const std::string request = "POST " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nAuthorization: Bearer " +
                                listener_->admin_token() + "\r\n\r\n";
    EXPECT_EQ(Exchange(listener_->port(), request, std::chrono::milliseconds(2000)), status) << path;
  }
  // A body that is announced is still taken whole, so the next request on the connection
  // is read as a request.
  auto client = httplib::Client("127.0.0.1", listener_->port());
  client.set_bearer_token_auth(listener_->admin_token());
  // 5000 bytes stay below the default cap of 64 KiB, so the body is gathered and the handler,
  // which ignores it, still runs.
  auto res = client.Post("/admin/drop?account=known", std::string(5000, 'x'), "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  res = client.Get("/ServerConfig.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The mute request is recorded in muted_, so three drops remain here, in the order sent.
  EXPECT_EQ(dropped_, (std::vector<std::string>{"known", "nobody", "known"}));
}

TEST_F(HttpListenerTest, MissingConfigurationIs404AndBusyPortFails) {
  auto client = Start(false);
  // Removed while the server runs: the file is opened anew for each request, so the next one
  // notices.
  std::filesystem::remove(base_ / "ServerConfig.json");
  auto res = client.Get("/ServerConfig.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);

  HttpListenerOptions same;
  // The host keeps its default, the loopback address the first listener already holds, so both ask
  // for the same address and port.
  same.port = listener_->port();
  HttpListener second(same, {});
  EXPECT_FALSE(second.Start());
}

}  // namespace
}  // namespace pawarena::server
