#include "server/game_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>

#include "server/server_log.h"
#include "server/test_client.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server {
namespace {

using wire::Protocol;
using Frame = TestClient::Frame;
using std::chrono::milliseconds;

std::vector<uint16_t> Ids(const std::vector<Frame>& frames) {
  std::vector<uint16_t> ids;
  for (const auto& f : frames) ids.push_back(f.id);
  return ids;
}

class GameServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    dir_ = std::filesystem::temp_directory_path() / ("pawarena-server-" + std::to_string(std::random_device{}()));
    data_ = game::GameData::Load(PAWARENA_TEST_TABLES_DIR, ".bytes");
    options_.port = 0;
    options_.data_dir = dir_;
    options_.starter = {.background = 4001, .hat = 3001, .points = 100};
  }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  void StartServer() {
    server_ = std::make_unique<GameServer>(options_, data_);
    ASSERT_TRUE(server_->Start());
  }
  std::unique_ptr<TestClient> Client() { return std::make_unique<TestClient>(server_->port()); }

  std::filesystem::path dir_;
  std::shared_ptr<const game::GameData> data_;
  GameServerOptions options_;
  std::unique_ptr<GameServer> server_;
};

TEST_F(GameServerTest, LoginAnswersAndRefusals) {
  StartServer();
  auto c = Client();
  auto frames = c->Login("mia");
  ASSERT_EQ(Ids(frames), (std::vector<uint16_t>{Protocol::C2S_LOGIN, Protocol::S2C_SKINS, Protocol::S2C_ENTER_GAME}));
  EXPECT_EQ(frames[0].code, 0);
  auto skins = frames[1].As<Skins>();
  EXPECT_EQ(std::vector<uint32_t>(skins.backgrounds().begin(), skins.backgrounds().end()), std::vector<uint32_t>{4001});
  EXPECT_EQ(std::vector<uint32_t>(skins.hats().begin(), skins.hats().end()), std::vector<uint32_t>{3001});
  EXPECT_EQ(skins.curbg(), 4001u);
  EXPECT_EQ(skins.curhat(), 3001u);
  EXPECT_EQ(skins.points(), 100u);
  EXPECT_EQ(frames[2].As<GameInfo>().state(), 1u);

  struct Case {
    std::string name;
    std::string body;
  };
  Login empty;
  empty.set_channel("tap");
  Login too_long;
  too_long.set_account(std::string(65, 'a'));
  const std::vector<Case> refused = {
      {"empty account", empty.SerializeAsString()},
      {"no body", ""},
      {"not a Login", std::string("\xff\xff\xff", 3)},
      {"name too long", too_long.SerializeAsString()},
  };
  for (const auto& r : refused) {
    auto other = Client();
    other->SendBytes(TestClient::ClientFrame(Protocol::C2S_LOGIN, r.body));
    auto answer = other->Next();
    ASSERT_TRUE(answer) << r.name;
    ASSERT_EQ(answer->id, Protocol::S2C_ERROR_CODE) << r.name;
    auto err = answer->As<ErrCode>();
    EXPECT_EQ(err.code(), static_cast<uint32_t>(ErrorCode::LoginFail)) << r.name;
    EXPECT_EQ(err.netid(), 1u) << r.name;
  }
}

TEST_F(GameServerTest, PingUnknownAndRequestsBeforeLogin) {
  StartServer();
  auto c = Client();
  c->SendEmpty(Protocol::C2S_PING);
  auto pong = c->Next();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->id, Protocol::C2S_PING);
  EXPECT_EQ(pong->code, 0);
  EXPECT_TRUE(pong->body.empty());

  struct Case {
    uint16_t id;
    ErrorCode code;
  };
  const std::vector<Case> cases = {
      {0x7777, ErrorCode::Unknown},
      {Protocol::C2S_CHESS_STARTTURN, ErrorCode::Unknown},
      {Protocol::C2S_MATCH, ErrorCode::LoginFail},
      {Protocol::C2S_CHESS_BUY, ErrorCode::LoginFail},
  };
  for (const auto& k : cases) {
    c->SendEmpty(k.id);
    auto f = c->Next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->id, Protocol::S2C_ERROR_CODE);
    EXPECT_EQ(f->As<ErrCode>().code(), static_cast<uint32_t>(k.code)) << k.id;
    EXPECT_EQ(f->As<ErrCode>().netid(), k.id);
  }
  c->Login("ana");
  c->SendEmpty(0x7777);
  auto f = c->Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::Unknown));
  EXPECT_EQ(f->As<ErrCode>().netid(), 0x7777u);
  // A game request outside a game is refused too.
  c->SendEmpty(Protocol::C2S_CHESS_ROLL);
  f = c->Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->As<ErrCode>().netid(), Protocol::C2S_CHESS_ROLL);
}

TEST_F(GameServerTest, SecondLoginElsewhereReplacesTheFirstButNotOnTheSameConnection) {
  StartServer();
  auto first = Client();
  first->Login("bo");
  // The login result can arrive twice: answered again, nothing closed.
  auto again = first->Login("bo");
  EXPECT_EQ(Ids(again), (std::vector<uint16_t>{Protocol::C2S_LOGIN, Protocol::S2C_SKINS, Protocol::S2C_ENTER_GAME}));

  auto second = Client();
  auto frames = second->Login("bo");
  EXPECT_EQ(Ids(frames).back(), Protocol::S2C_ENTER_GAME);
  auto rest = first->UntilClosed();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].id, Protocol::S2C_ERROR_CODE);
  EXPECT_EQ(rest[0].As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::RepeatLogin));
  EXPECT_EQ(rest[0].As<ErrCode>().netid(), 1u);
  EXPECT_TRUE(first->closed() && !first->timed_out());

  second->SendEmpty(Protocol::C2S_PING);
  auto pong = second->Next();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->id, Protocol::C2S_PING);
}

TEST_F(GameServerTest, BrokenClientsCloseOnlyTheirOwnConnection) {
  StartServer();
  auto good = Client();
  good->Login("calm");
  struct Case {
    std::string name;
    std::string bytes;
    bool closes;
  };
  const std::vector<Case> cases = {
      {"length zero", std::string("\x00\x00\x01\x00", 4), true},
      {"length one", std::string("\x00\x01\x01", 3), true},
      {"half a frame, then gone", std::string("\x00\x10\x01\x00\x0a", 5), false},
      {"connect and never speak", "", false},
  };
  for (const auto& k : cases) {
    auto bad = Client();
    if (!k.bytes.empty()) bad->SendBytes(k.bytes);
    if (k.closes) {
      EXPECT_TRUE(bad->UntilClosed().empty()) << k.name;
      EXPECT_TRUE(bad->closed() && !bad->timed_out()) << k.name;
    }
    bad.reset();
    good->SendEmpty(Protocol::C2S_PING);
    auto pong = good->Next();
    ASSERT_TRUE(pong) << k.name;
    EXPECT_EQ(pong->id, Protocol::C2S_PING) << k.name;
  }
}

TEST_F(GameServerTest, ABodyThatIsNotItsMessageIsAnsweredThenEndsOnlyThatConnection) {
  StartServer();
  auto good = Client();
  good->Login("calm");
  const std::string broken("\xff\xff\xff", 3);
  struct Case {
    std::string name;
    bool logged_in;
    uint16_t id;
    ErrorCode answer;
  };
  const std::vector<Case> cases = {
      {"not a Login", false, Protocol::C2S_LOGIN, ErrorCode::LoginFail},
      {"not a Match", true, Protocol::C2S_MATCH, ErrorCode::Unknown},
      {"not a Shopping", true, Protocol::C2S_CHESS_BUY, ErrorCode::Unknown},
  };
  int n = 0;
  for (const auto& k : cases) {
    auto bad = Client();
    if (k.logged_in) bad->Login("rough" + std::to_string(++n));
    SetLogQuiet(false);
    testing::internal::CaptureStderr();
    // The pings after it in the same write are never answered.
    bad->SendBytes(TestClient::ClientFrame(k.id, broken) + TestClient::ClientFrame(Protocol::C2S_PING, "") +
                   TestClient::ClientFrame(Protocol::C2S_PING, ""));
    const auto frames = bad->UntilClosed();
    const std::string log = testing::internal::GetCapturedStderr();
    SetLogQuiet(true);
    EXPECT_TRUE(bad->closed()) << k.name;
    ASSERT_EQ(frames.size(), 1u) << k.name;
    ASSERT_EQ(frames[0].id, Protocol::S2C_ERROR_CODE) << k.name;
    EXPECT_EQ(frames[0].As<ErrCode>().code(), static_cast<uint32_t>(k.answer)) << k.name;
    EXPECT_EQ(frames[0].As<ErrCode>().netid(), k.id) << k.name;
    size_t lines = 0;
    for (size_t at = log.find("body is not the message"); at != std::string::npos;
         at = log.find("body is not the message", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, 1u) << k.name << "\n" << log;

    good->SendEmpty(Protocol::C2S_PING);
    auto pong = good->Next();
    ASSERT_TRUE(pong) << k.name;
    EXPECT_EQ(pong->id, Protocol::C2S_PING) << k.name;
  }
}

TEST_F(GameServerTest, SilenceClosesALoggedInConnectionLongBeforeAWaitingOne) {
  options_.idle_after_login = milliseconds(100);
  options_.idle_before_login = milliseconds(5000);
  StartServer();
  auto waiting = Client();
  auto player = Client();
  player->Login("quiet");
  EXPECT_TRUE(player->UntilClosed().empty());
  EXPECT_TRUE(player->closed() && !player->timed_out());
  // The one not yet logged in still answers after the other's limit ran out.
  waiting->SendEmpty(Protocol::C2S_PING);
  auto pong = waiting->Next();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->id, Protocol::C2S_PING);
}

TEST_F(GameServerTest, AccountsSurviveARestart) {
  StartServer();
  Client()->Login("kai");
  server_.reset();
  {
    AccountStore store(dir_ / "accounts.db", options_.starter);
    auto kai = store.Find("kai");
    ASSERT_TRUE(kai);
    store.AddPoints(kai->id, 7);
  }
  StartServer();
  auto frames = Client()->Login("kai");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].As<Skins>().points(), 107u);
}

TEST_F(GameServerTest, AdminDropAndMuteReachTheConnection) {
  StartServer();
  auto c = Client();
  c->Login("target");
  EXPECT_FALSE(server_->Drop("nobody"));
  EXPECT_TRUE(server_->Mute("target", 60));
  c->SendEmpty(Protocol::C2S_PING);
  EXPECT_TRUE(server_->Drop("target"));
  // Muted: the ping got no answer; dropped: the stream ends.
  EXPECT_TRUE(c->UntilClosed().empty());
}

}  // namespace
}  // namespace pawarena::server

namespace pawarena::server {
namespace {

TEST_F(GameServerTest, CosmeticsAreBoughtAndWornWithPoints) {
  StartServer();
  auto c = Client();
  c->Login("shopper");
  const game::Cosmetic* cheap_bg = nullptr;
  const game::Cosmetic* dear = nullptr;
  const game::Cosmetic* hat = nullptr;
  for (const auto& k : data_->cosmetics) {
    if (k.type == 1 && k.id != 4001 && k.cost <= 100 && (!cheap_bg || k.cost < cheap_bg->cost)) cheap_bg = &k;
    if (k.cost > 100 && !dear) dear = &k;
    if (k.type == 2 && k.id != 3001 && !hat) hat = &k;
  }
  ASSERT_TRUE(cheap_bg && hat);
  auto exchange = [&](uint32_t id) {
    Exchange m;
    m.set_id(id);
    c->Send(Protocol::C2S_EXCHANGE, m);
    return c->Until(Protocol::C2S_EXCHANGE);
  };
  auto frames = exchange(cheap_bg->id);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].id, Protocol::S2C_SKINS) << "the skins come before the answer";
  const auto skins = frames[0].As<Skins>();
  EXPECT_EQ(skins.points(), 100u - static_cast<uint32_t>(cheap_bg->cost));
  EXPECT_EQ(skins.backgrounds_size(), 2);
  EXPECT_EQ(frames[1].code, 0);

  struct Refusal {
    std::string name;
    std::function<std::vector<Frame>()> send;
  };
  const std::vector<Refusal> refusals = {
      {"bought twice", [&] { return exchange(cheap_bg->id); }},
      {"no such offer", [&] { return exchange(999999); }},
      {"a hat not owned", [&] {
         SkinChange m;
         m.set_id(hat->id);
         c->Send(Protocol::C2S_CHANGE_HAT, m);
         return c->Until(Protocol::C2S_CHANGE_HAT);
       }},
  };
  for (const auto& r : refusals) {
    auto answer = r.send();
    ASSERT_EQ(answer.size(), 1u) << r.name;
    EXPECT_NE(answer[0].code, 0) << r.name;
  }
  if (dear) {
    auto answer = exchange(dear->id);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].code, static_cast<uint16_t>(ErrorCode::NotEnoughMoney));
  }
  SkinChange wear;
  wear.set_id(cheap_bg->id);
  c->Send(Protocol::C2S_CHANGE_BG, wear);
  frames = c->Until(Protocol::C2S_CHANGE_BG);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].As<Skins>().curbg(), cheap_bg->id);
  SkinChange off;
  c->Send(Protocol::C2S_CHANGE_HAT, off);
  frames = c->Until(Protocol::C2S_CHANGE_HAT);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].As<Skins>().curhat(), 0u) << "hat 0 takes the hat off";
}

}  // namespace
}  // namespace pawarena::server

namespace pawarena::server {
namespace {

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

TEST_F(GameServerTest, AClientThatNeverReadsIsStoppedAndClosedWhileOthersPlay) {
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

TEST_F(GameServerTest, AReaderThatFallsBehindWithinTheBoundsLosesNothing) {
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

TEST_F(GameServerTest, HostileAccountNamesAreRefusedAndNeverReachAnotherAccount) {
  StartServer();
  auto owner = Client();
  ASSERT_EQ(owner->Login("V").size(), 3u);
  const std::vector<std::string> refused = {
      std::string("V\0x", 3), std::string("\0", 1), "V\x01", "V\x7f", "V\xc2\x85" /* U+0085 */, "V\xc0\xae",
      "V\xed\xa0\x80" /* a surrogate */, "V\xff", "\xe7\x8e", std::string(65, 'v'),
  };
  for (const auto& name : refused) {
    auto c = Client();
    // Written by hand: the library would complain about serialising bytes that are not UTF-8.
    c->SendBytes(TestClient::ClientFrame(Protocol::C2S_LOGIN, "\x0a" + std::string(1, static_cast<char>(name.size())) + name));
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

TEST_F(GameServerTest, BadStringsInFramesGiveOneProtobufLinePerConnection) {
  LogLines log;
  StartServer();
  testing::internal::CaptureStderr();
  for (int connection = 0; connection < 2; ++connection) {
    auto c = Client();
    // The account field holds bytes that are not UTF-8; the body is checked, then the login
    // reads it again, and the frames behind it are not served.
    std::string frames;
    for (int i = 0; i < 5; ++i) frames += TestClient::ClientFrame(Protocol::C2S_LOGIN, std::string("\x0a\x02\xff\xfe", 4));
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

TEST_F(GameServerTest, ConnectionCapsCloseNewConnectionsAtOnce) {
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

TEST_F(GameServerTest, PlayersWhoLeaveAreRemovedFromThePlayerTable) {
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
