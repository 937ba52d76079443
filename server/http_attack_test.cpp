// One hostile host (127.0.0.2) against the HTTP side, while another address asks for the server
// configuration as a client does.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "server/http_listener.h"
#include "server/server_log.h"

namespace pawarena::server {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kAttacker = "127.0.0.2";

// A raw connection from `from` to the listener.
class RawConnection {
 public:
  RawConnection(const char* from, uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  bool connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // What arrives within `patience` of silence, up to `most` bytes or the server's close.
  std::string Read(milliseconds patience, size_t most = 1 << 20) {
    std::string got;
    char chunk[65536];
    while (got.size() < most) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(patience.count())) <= 0) break;
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(chunk, static_cast<size_t>(n));
    }
    return got;
  }
  bool closed() const { return closed_; }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

class HttpAttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    base_ = std::filesystem::temp_directory_path() / ("pawarena-attack-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(base_ / "content");
    std::ofstream(base_ / "ServerConfig.json") << R"({"tap_1.0.0":{"appVersion":"1.0.0","notice":""}})";
    std::ofstream(base_ / "content" / "big.bin", std::ios::binary) << std::string(1 << 20, 'b');
    options_.port = 0;
    options_.server_config = base_ / "ServerConfig.json";
    options_.content_dir = base_ / "content";
    options_.limits.max_body = 1024;
    options_.limits.max_header_count = 16;
    options_.limits.max_header_bytes = 4096;
    options_.limits.header_deadline = milliseconds(300);
    options_.limits.max_connections_per_address = 4;
  }
  void TearDown() override {
    listener_.reset();
    std::filesystem::remove_all(base_);
  }
  void Start() {
    listener_ = std::make_unique<HttpListener>(options_, AdminHooks{});
    listener_->Route("POST", "/echo", HttpListener::Access::Public, [](const HttpRequest& r) {
      return HttpResponse{200, "text/plain", r.body};
    });
    ASSERT_TRUE(listener_->Start());
  }
  // Five GETs of the configuration from 127.0.0.1, each answered within a second.
  void ExpectNormalGetsAnswer(const char* during) {
    for (int i = 0; i < 5; ++i) {
      httplib::Client client("127.0.0.1", listener_->port());
      client.set_connection_timeout(1);
      client.set_read_timeout(1);
      const auto start = Clock::now();
      auto res = client.Get("/ServerConfig.json");
      const auto took = Clock::now() - start;
      ASSERT_TRUE(res) << during << ": request " << i;
      EXPECT_EQ(res->status, 200) << during;
      EXPECT_LT(took, milliseconds(1000)) << during;
    }
  }
  std::string Exchange(const std::string& request, milliseconds patience = milliseconds(1000)) {
    RawConnection c(kAttacker, listener_->port());
    EXPECT_TRUE(c.connected());
    c.Send(request);
    return c.Read(patience);
  }

  std::filesystem::path base_;
  HttpListenerOptions options_;
  std::unique_ptr<HttpListener> listener_;
};

TEST_F(HttpAttackTest, RangesAreOneRangeAtMostOrTheWholeFile) {
  Start();
  std::string many = "bytes=0-1048575";
  for (int i = 0; i < 199; ++i) many += ",0-1048575";
  struct Case {
    std::string range;
    std::string status;
    size_t body;
  };
  const std::vector<Case> cases = {
      {many, "HTTP/1.1 200 OK", 1 << 20},
      {"bytes=10-19", "HTTP/1.1 206 Partial Content", 10},
      {"bytes=-5", "HTTP/1.1 206 Partial Content", 5},
      {"bytes=1048570-", "HTTP/1.1 206 Partial Content", 6},
      {"bytes=2000000-", "HTTP/1.1 416 Range Not Satisfiable", 0},
      {"lines=1-2", "HTTP/1.1 200 OK", 1 << 20},
  };
  for (const auto& c : cases) {
    const std::string answer =
        Exchange("GET /big.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\nRange: " + c.range + "\r\n\r\n");
    EXPECT_EQ(StatusLine(answer), c.status) << c.range.substr(0, 40);
    const size_t head = answer.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos) << c.range.substr(0, 40);
    EXPECT_EQ(answer.size() - head - 4, c.body) << c.range.substr(0, 40);
  }
  ExpectNormalGetsAnswer("after the ranges");
}

TEST_F(HttpAttackTest, ABodyPastTheCapIsRefusedBeforeItIsRead) {
  Start();
  RawConnection c(kAttacker, listener_->port());
  // Announced, never sent: the answer comes before the body.
  ASSERT_TRUE(c.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n"));
  const std::string answer = c.Read(milliseconds(1000));
  EXPECT_EQ(StatusLine(answer), "HTTP/1.1 413 Content Too Large");
  c.Read(milliseconds(1000));
  EXPECT_TRUE(c.closed()) << "the connection ends after the refusal";
  EXPECT_EQ(StatusLine(Exchange("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n")),
            "HTTP/1.1 411 Length Required");
  const std::string fits =
      Exchange("POST /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 5\r\n\r\nhello");
  EXPECT_EQ(StatusLine(fits), "HTTP/1.1 200 OK");
  EXPECT_EQ(fits.substr(fits.size() - 5), "hello");
  ExpectNormalGetsAnswer("after the body");
}

TEST_F(HttpAttackTest, TooManyOrTooLargeHeadersAre431) {
  Start();
  std::string many = "GET /ServerConfig.json HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 40; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
  const std::string large =
      "GET /ServerConfig.json HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100'000, 'h') + "\r\n\r\n";
  for (const auto& [what, request] :
       std::vector<std::pair<std::string, std::string>>{{"many", many + "\r\n"}, {"one large", large}}) {
    EXPECT_EQ(StatusLine(Exchange(request)), "HTTP/1.1 431 Request Header Fields Too Large") << what;
  }
  ExpectNormalGetsAnswer("after the headers");
}

TEST_F(HttpAttackTest, TricklingHeadersHoldNoConnectionPastTheDeadlineNorPastTheAddressCap) {
  Start();
  std::vector<std::unique_ptr<RawConnection>> trickles;
  for (int i = 0; i < 16; ++i) {
    trickles.push_back(std::make_unique<RawConnection>(kAttacker, listener_->port()));
    trickles.back()->Send("GET /ServerConfig.json HTTP/1.1\r\n");
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (int line = 0; !stop; ++line) {
      for (auto& t : trickles) t->Send("X-" + std::to_string(line) + ": 1\r\n");
      std::this_thread::sleep_for(milliseconds(50));
    }
  });
  ExpectNormalGetsAnswer("during the trickle");
  // Every trickling connection is closed: the cap took all but 4 at once, the deadline the rest.
  int closed = 0;
  for (auto& t : trickles) {
    t->Read(milliseconds(2000));
    closed += t->closed();
  }
  stop = true;
  trickle.join();
  EXPECT_EQ(closed, 16);
}

TEST_F(HttpAttackTest, OneAddressHoldsNoMoreConnectionsThanItsCap) {
  options_.limits.header_deadline = milliseconds(10'000);
  Start();
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 6; ++i) held.push_back(std::make_unique<RawConnection>(kAttacker, listener_->port()));
  int closed = 0;
  for (auto& c : held) {
    c->Read(milliseconds(200));
    closed += c->closed();
  }
  EXPECT_EQ(closed, 2) << "the two past the cap of 4 are closed at once, the others wait for their headers";
  ExpectNormalGetsAnswer("while the cap is full");
}

}  // namespace
}  // namespace pawarena::server
