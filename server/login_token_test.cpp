/*
 * Checks who may log in to the game server: only a client whose token is signed by the store's
 * key, still valid and made out to the account it names. Clients connect to the fixture's server
 * and the tests read the frames that come back. They also cover what a login does to others: a
 * refused one leaves the owner's session alone, an accepted one replaces it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "server/game_server_fixture.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server {
namespace {

using wire::Protocol;

// Whole seconds since the epoch, the unit of the expiry given to TestToken and SignToken.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST_F(GameServerTest, LoginsWithoutAGoodTokenOfTheirOwnAreRefusedWhileTheOwnerPlaysOn) {
  StartServer();
  auto alice = Client();
  ASSERT_EQ(alice->Login("alice").size(), 3u);

  TokenPublicKey other_public{};
  TokenSecretKey other_secret{};
  NewTokenKeys(other_public, other_secret);
  std::string tampered = TestToken("alice");
  // Swaps one character in the middle for a different one, whatever it was, so the length stays
  // the same and only the content is wrong.
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string token;
  };
  const std::vector<Case> cases = {
      {"the name alone", ""},
      {"garbage", "not a token at all"},
      {"garbage of the right shape", "v1.eyJhY2MiOiJhbGljZSJ9.AAAA"},
      {"expired", TestToken("alice", Now() - 1)},
      {"signed by another key", SignToken({"alice", "alice", Now() + 3600}, other_secret)},
      {"changed after signing", tampered},
      {"another account's", TestToken("bob")},
      {"too long", std::string(kMaxTokenLength + 1, 'v')},
  };
  for (const auto& c : cases) {
    auto attacker = Client();
    auto answer = attacker->LoginWith("alice", c.token);
    EXPECT_TRUE(answer.empty()) << c.what << ": no S2C_ENTER_GAME";
    // The refusal came first; the attacker is not logged in: buying is refused.
    auto fresh = Client();
    ::Login login;
    login.set_account("alice");
    login.set_channel("tap");
    login.set_token(c.token);
    // LoginWith has already read its answers, so the same login goes out again on a new
    // connection, where the refusal itself can be read.
    fresh->Send(Protocol::C2S_LOGIN, login);
    auto refused = fresh->Next();
    ASSERT_TRUE(refused) << c.what;
    ASSERT_EQ(refused->id, Protocol::S2C_ERROR_CODE) << c.what;
    EXPECT_EQ(refused->As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::LoginFail)) << c.what;
    EXPECT_EQ(refused->As<ErrCode>().netid(), 1u) << c.what;
    ::Exchange buy;
    buy.set_id(3002);
    // The refused connection stays open but has no account, so a purchase gets the same LoginFail.
    fresh->Send(Protocol::C2S_EXCHANGE, buy);
    auto no = fresh->Next();
    ASSERT_TRUE(no) << c.what;
    EXPECT_EQ(no->As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::LoginFail)) << c.what;
    // Alice was not kicked: her connection still answers.
    alice->SendEmpty(Protocol::C2S_PING);
    auto pong = alice->Next();
    ASSERT_TRUE(pong) << c.what;
    EXPECT_EQ(pong->id, Protocol::C2S_PING) << c.what << ": alice got something else";
  }
}

TEST_F(GameServerTest, WithoutAStoreKeyEveryLoginIsRefused) {
  options_.token_key.reset();
  StartServer();
  auto c = Client();
  EXPECT_TRUE(c->Login("alice").empty());
}

TEST_F(GameServerTest, TheSameAccountWithItsTokenOnTwoDevicesStillReplacesTheOlderSession) {
  StartServer();
  auto phone = Client();
  ASSERT_EQ(phone->Login("dana").size(), 3u);
  auto tablet = Client();
  // The second login gets its full answer of three frames although the first session is still
  // connected.
  ASSERT_EQ(tablet->Login("dana").size(), 3u);
  auto kicked = phone->Next();
  ASSERT_TRUE(kicked);
  EXPECT_EQ(kicked->As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::RepeatLogin));
  tablet->SendEmpty(Protocol::C2S_PING);
  auto pong = tablet->Next();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->id, Protocol::C2S_PING);
}

TEST_F(GameServerTest, FramesSentRightAfterTheLoginWaitForItsCheckInOrder) {
  StartServer();
  auto c = Client();
  ::Login login;
  login.set_account("eve");
  login.set_channel("tap");
  login.set_token(TestToken("eve"));
  ::SkinChange off;
  // Both requests go out in one write, so the second can reach the server while the token is still
  // being checked. Its answers must come after the three of the login.
  c->SendBytes(TestClient::ClientFrame(Protocol::C2S_LOGIN, login.SerializeAsString()) +
               TestClient::ClientFrame(Protocol::C2S_CHANGE_HAT, off.SerializeAsString()));
  auto frames = c->Until(Protocol::C2S_CHANGE_HAT);
  ASSERT_EQ(Ids(frames), (std::vector<uint16_t>{Protocol::C2S_LOGIN, Protocol::S2C_SKINS, Protocol::S2C_ENTER_GAME,
                                                Protocol::S2C_SKINS, Protocol::C2S_CHANGE_HAT}));
  EXPECT_EQ(frames.back().code, 0) << "the hat came off: the request was served after the login";
}

}  // namespace
}  // namespace pawarena::server
