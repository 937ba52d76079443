#include <gtest/gtest.h>

#include "server/game_server_fixture.h"
#include "server/sqlite_account_store.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server {
namespace {

using wire::Protocol;
using Frame = TestClient::Frame;
using std::chrono::milliseconds;

TEST_F(GameServerTest, LoginAnswersAndRefusals) {
  StartServer();
  auto c = Client();
  auto frames = c->Login("mia");
  // Comparing the whole list fixes the order in which AnswerLogin sends, not just the set of
  // frames.
  ASSERT_EQ(Ids(frames), (std::vector<uint16_t>{Protocol::C2S_LOGIN, Protocol::S2C_SKINS, Protocol::S2C_ENTER_GAME}));
  EXPECT_EQ(frames[0].code, 0);
  auto skins = frames[1].As<Skins>();
  // The values 4001, 3001 and 100 are the starter cosmetics and points set by the fixture.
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
    // A new connection for each case, since one that sent an unreadable body is closed after its
    // answer.
    auto other = Client();
    other->SendBytes(TestClient::ClientFrame(Protocol::C2S_LOGIN, r.body));
    auto answer = other->Next();
    ASSERT_TRUE(answer) << r.name;
    ASSERT_EQ(answer->id, Protocol::S2C_ERROR_CODE) << r.name;
    auto err = answer->As<ErrCode>();
    EXPECT_EQ(err.code(), static_cast<uint32_t>(ErrorCode::LoginFail)) << r.name;
    // The netid is the id of the refused request, here the login.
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
  // C2S_CHESS_STARTTURN is a protocol id that Serve does not accept from clients, so it gets
  // Unknown like 0x7777. The other two are served, but only after a login.
  const std::vector<Case> cases = {
      {0x7777, ErrorCode::Unknown},
      {Protocol::C2S_CHESS_STARTTURN, ErrorCode::Unknown},
      {Protocol::C2S_MATCH, ErrorCode::LoginFail},
      {Protocol::C2S_CHESS_BUY, ErrorCode::LoginFail},
  };
  // All cases use one connection, which also shows that a refusal leaves it open.
  for (const auto& k : cases) {
    c->SendEmpty(k.id);
    auto f = c->Next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->id, Protocol::S2C_ERROR_CODE);
    EXPECT_EQ(f->As<ErrCode>().code(), static_cast<uint32_t>(k.code)) << k.id;
    EXPECT_EQ(f->As<ErrCode>().netid(), k.id);
  }
  c->Login("ana");
  // The same unknown id as before the login, because the answer must not depend on being logged
  // in.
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
  // One frame and then the end: the error has to be flushed before the older connection closes.
  auto rest = first->UntilClosed();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].id, Protocol::S2C_ERROR_CODE);
  EXPECT_EQ(rest[0].As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::RepeatLogin));
  EXPECT_EQ(rest[0].As<ErrCode>().netid(), 1u);
  EXPECT_TRUE(first->closed() && !first->timed_out());

  // The newer connection must outlive the closing of the older one, although both carry the same
  // account name.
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
    // True when the server has to end the connection itself. In the other cases the client goes
    // away at the reset below and the server only has to carry on.
    bool closes;
  };
  // The lengths are given explicitly because the bytes contain zeros, at which a plain literal
  // would end. The first two bytes are the length, high byte first: the third case announces 16
  // and sends three more bytes.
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
  // In protobuf each of these bytes says that another one follows, so the first field never gets a
  // complete tag and parsing fails.
  const std::string broken("\xff\xff\xff", 3);
  struct Case {
    std::string name;
    bool logged_in;
    uint16_t id;
    ErrorCode answer;
  };
  // The player of the third case is in no game, so that Unknown comes from the missing room and
  // not from reading the body.
  const std::vector<Case> cases = {
      {"not a Login", false, Protocol::C2S_LOGIN, ErrorCode::LoginFail},
      {"not a Match", true, Protocol::C2S_MATCH, ErrorCode::Unknown},
      {"not a Shopping", true, Protocol::C2S_CHESS_BUY, ErrorCode::Unknown},
  };
  int n = 0;
  for (const auto& k : cases) {
    auto bad = Client();
    // Gives rough1 and then rough2, so that no case takes over the account of the one before.
    if (k.logged_in) bad->Login("rough" + std::to_string(++n));
    // The log is switched on for this part only, because the line about the broken body is counted
    // below.
    SetLogQuiet(false);
    testing::internal::CaptureStderr();
    // The pings after it in the same write are never answered.
    bad->SendBytes(TestClient::ClientFrame(k.id, broken) + TestClient::ClientFrame(Protocol::C2S_PING, "") +
                   TestClient::ClientFrame(Protocol::C2S_PING, ""));
    // The server logs the error before it closes, so the line is in the capture once the stream
    // has ended.
    const auto frames = bad->UntilClosed();
    const std::string log = testing::internal::GetCapturedStderr();
    SetLogQuiet(true);
    EXPECT_TRUE(bad->closed()) << k.name;
    ASSERT_EQ(frames.size(), 1u) << k.name;
    ASSERT_EQ(frames[0].id, Protocol::S2C_ERROR_CODE) << k.name;
    EXPECT_EQ(frames[0].As<ErrCode>().code(), static_cast<uint32_t>(k.answer)) << k.name;
    EXPECT_EQ(frames[0].As<ErrCode>().netid(), k.id) << k.name;
    // Counts the reports: the broken frame must give one line, and the frames behind it none.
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
  // Changed before StartServer, which hands the options to the new server. The gap between 100 ms
  // and 5 s leaves the waiting client ample time for its ping.
  options_.idle_after_login = milliseconds(100);
  options_.idle_before_login = milliseconds(5000);
  StartServer();
  auto waiting = Client();
  auto player = Client();
  player->Login("quiet");
  // An idle connection is closed without an error frame, so nothing is read before the end.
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
    SqliteAccountStore store(dir_ / "accounts.db", options_.starter);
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
  // Mute returns after it has run on the I/O thread, so the ping sent next meets a connection that
  // is already muted.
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
  // The offers are picked from the loaded tables, so the test does not depend on fixed ids beyond
  // the two starter items.
  const game::Cosmetic* cheap_bg = nullptr;
  const game::Cosmetic* dear = nullptr;
  const game::Cosmetic* hat = nullptr;
  for (const auto& k : data_->cosmetics) {
    // The cheapest background that is not the starter one and that the 100 starter points can pay
    // for.
    if (k.type == 1 && k.id != 4001 && k.cost <= 100 && (!cheap_bg || k.cost < cheap_bg->cost)) cheap_bg = &k;
    if (k.cost > 100 && !dear) dear = &k;
    if (k.type == 2 && k.id != 3001 && !hat) hat = &k;
  }
  ASSERT_TRUE(cheap_bg && hat);
  // Returns the frames up to and including the answer, so skins sent ahead of it are in the list
  // too.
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
  // The starter background and the one just bought.
  EXPECT_EQ(skins.backgrounds_size(), 2);
  EXPECT_EQ(frames[1].code, 0);

  struct Refusal {
    std::string name;
    std::function<std::vector<Frame>()> send;
  };
  const std::vector<Refusal> refusals = {
      {"bought twice", [&] { return exchange(cheap_bg->id); }},
      {"no such offer", [&] { return exchange(999999); }},
      {"a hat not owned",
       [&] {
         SkinChange m;
         m.set_id(hat->id);
         c->Send(Protocol::C2S_CHANGE_HAT, m);
         return c->Until(Protocol::C2S_CHANGE_HAT);
       }},
  };
  for (const auto& r : refusals) {
    auto answer = r.send();
    // A refusal is a single frame: skins are sent only after a success.
    ASSERT_EQ(answer.size(), 1u) << r.name;
    EXPECT_NE(answer[0].code, 0) << r.name;
  }
  // The tables may have no offer above 100 points, and then this part is left out. Such a price is
  // out of reach here, since the account started with 100 and has only spent since.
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
  // The id is left unset and so reads as 0.
  SkinChange off;
  c->Send(Protocol::C2S_CHANGE_HAT, off);
  frames = c->Until(Protocol::C2S_CHANGE_HAT);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].As<Skins>().curhat(), 0u) << "hat 0 takes the hat off";
}

}  // namespace
}  // namespace pawarena::server
