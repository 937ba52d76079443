#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "server/game_server_fixture.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server {
namespace {

using std::chrono::milliseconds;
using wire::Protocol;
// The probe's attacks on the server: floods, hostile names, bad strings, connection caps.
using HostileClientTest = GameServerTest;

// Collects the server's log lines for one test.
class LogLines {
 public:
  LogLines() {
    SetLogObserver([this](const std::string&, const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogLines() { SetLogObserver({}); }
  size_t Containing(const std::string& text) {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(HostileClientTest, AClientThatNeverReadsIsStoppedAndClosedWhileOthersPlay) {
  options_.unsent = {.bytes = 64 * 1024, .frames = 1000, .grace = milliseconds(200)};
  LogLines log;
  StartServer();
  auto good = Client();
  good->Login("steady");
  auto flood = Client();
  // Each 4-byte frame of an unknown identifier earns a reply; 8 MB of them, none read.
  const std::string unknown = TestClient::ClientFrame(0x7777, "");
  EXPECT_TRUE(flood->FloodUntilClosed(unknown, 8u << 20, std::chrono::seconds(10)));
  EXPECT_EQ(log.Containing("not taken for 200 ms"), 1u);
  good->SendEmpty(Protocol::C2S_PING);
  auto pong = good->Next();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->id, Protocol::C2S_PING);
}

TEST_F(HostileClientTest, AReaderThatFallsBehindWithinTheBoundsLosesNothing) {
  struct Case {
    std::string name;
    size_t frames;
  };
  // With a bound of 50 frames the burst passes it: reading pauses, then resumes as it drains.
  const std::vector<Case> cases = {{"well within", 1000}, {"past the frame bound for a moment", 50}};
  for (const auto& k : cases) {
    options_.unsent = {.bytes = 64 * 1024, .frames = k.frames, .grace = milliseconds(5000)};
    StartServer();
    auto c = Client();
    c->Login("behind");
    std::string pings;
    for (int i = 0; i < 500; ++i) pings += TestClient::ClientFrame(Protocol::C2S_PING, "");
    c->SendBytes(pings);
    int answered = 0;
    while (answered < 500) {
      auto f = c->Next();
      if (!f) break;
      answered += f->id == Protocol::C2S_PING;
    }
    EXPECT_EQ(answered, 500) << k.name;
    EXPECT_FALSE(c->closed()) << k.name;
    server_.reset();
  }
}

TEST_F(HostileClientTest, HostileAccountNamesAreRefusedAndNeverReachAnotherAccount) {
  StartServer();
  auto owner = Client();
  ASSERT_EQ(owner->Login("V").size(), 3u);
  const std::vector<std::string> refused = {
      std::string("V\0x", 3),
      std::string("\0", 1),
      "V\x01",
      "V\x7f",
      "V\xc2\x85" /* U+0085 */,
      "V\xc0\xae",
      "V\xed\xa0\x80" /* a surrogate */,
      "V\xff",
      "\xe7\x8e",
      std::string(65, 'v'),
  };
  for (const auto& name : refused) {
    auto c = Client();
    // Written by hand: the library would complain about serialising bytes that are not UTF-8.
    c->SendBytes(
        TestClient::ClientFrame(Protocol::C2S_LOGIN, "\x0a" + std::string(1, static_cast<char>(name.size())) + name));
    auto f = c->Next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->id, Protocol::S2C_ERROR_CODE);
    EXPECT_EQ(f->As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::LoginFail));
    // Not logged in: a hat change is refused (or, after a body that does not decode, the
    // connection is gone) and V's row stays as it was.
    SkinChange off;
    c->Send(Protocol::C2S_CHANGE_HAT, off);
    f = c->Next();
    if (f) {
      EXPECT_EQ(f->As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::LoginFail));
    } else {
      EXPECT_FALSE(c->timed_out());
    }
  }
  for (const auto& name : std::vector<std::string>{"玩家一", std::string(64, 'v'), "V x"}) {
    EXPECT_EQ(Client()->Login(name).size(), 3u) << name;
  }
  ::Match match;
  match.set_type(1);
  owner->Send(Protocol::C2S_MATCH, match);
  auto update = owner->Next();
  ASSERT_TRUE(update);
  EXPECT_EQ(update->id, Protocol::S2C_MATCH_UPDATE);
  EXPECT_EQ(update->As<MatchUpdate>().count(), 1u);
  auto frames = Client()->Login("V");
  EXPECT_EQ(frames[1].As<Skins>().curhat(), 3001u);
}

TEST_F(HostileClientTest, BadStringsInFramesGiveOneProtobufLinePerConnection) {
  LogLines log;
  StartServer();
  testing::internal::CaptureStderr();
  for (int connection = 0; connection < 2; ++connection) {
    auto c = Client();
    // The account field holds bytes that are not UTF-8; the body is checked, then the login
    // reads it again, and the frames behind it are not served.
    std::string frames;
    for (int i = 0; i < 5; ++i)
      frames += TestClient::ClientFrame(Protocol::C2S_LOGIN, std::string("\x0a\x02\xff\xfe", 4));
    c->SendBytes(frames);
    auto answers = c->UntilClosed();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::LoginFail));
    EXPECT_FALSE(c->timed_out());
  }
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(written.find("libprotobuf"), std::string::npos) << written;
  EXPECT_EQ(log.Containing("UTF-8"), 2u);
}

TEST_F(HostileClientTest, ConnectionCapsCloseNewConnectionsAtOnce) {
  LogLines log;
  options_.max_connections = 3;
  StartServer();
  std::vector<std::unique_ptr<TestClient>> open;
  for (int i = 0; i < 3; ++i) open.push_back(Client());
  auto refused = Client();
  EXPECT_FALSE(refused->Next());
  EXPECT_FALSE(refused->timed_out()) << "closed by the server, at once";
  EXPECT_EQ(log.Containing("connections open; closing the new one"), 1u);
  open[0]->SendEmpty(Protocol::C2S_PING);
  EXPECT_TRUE(open[0]->Next());
  open.clear();
  server_.reset();

  options_.max_connections = 100;
  options_.max_before_login_per_address = 2;
  StartServer();
  auto first = Client();
  auto second = Client();
  auto third = Client();
  EXPECT_FALSE(third->Next());
  EXPECT_FALSE(third->timed_out()) << "a third silent connection from one address";
  EXPECT_EQ(log.Containing("have not logged in; closing the new one"), 1u);
  // Once one of them has logged in, there is room for another.
  first->Login("early");
  auto fourth = Client();
  fourth->SendEmpty(Protocol::C2S_PING);
  auto pong = fourth->Next();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->id, Protocol::C2S_PING);
}

TEST_F(HostileClientTest, PlayersWhoLeaveAreRemovedFromThePlayerTable) {
  StartServer();
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int i = 0; i < 20; ++i) {
    clients.push_back(Client());
    clients.back()->Login("p" + std::to_string(i));
  }
  ::Match match;
  match.set_type(2);
  clients[0]->Send(Protocol::C2S_MATCH, match);
  ASSERT_TRUE(clients[0]->Next());
  EXPECT_EQ(server_->player_count(), 20u);
  for (int i = 1; i < 20; ++i) EXPECT_TRUE(server_->Drop("p" + std::to_string(i)));
  EXPECT_EQ(server_->player_count(), 1u) << "the one still connected stays";
  EXPECT_TRUE(server_->Drop("p0")) << "dropped while waiting in a match";
  EXPECT_EQ(server_->player_count(), 0u);
}

}  // namespace
}  // namespace pawarena::server
