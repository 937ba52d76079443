/*
 * Runs a GameServer in the test process and talks to it over TestClient connections, from waiting
 * for a match through a whole game to a return in the middle of one. The fixture holds the
 * options, a data folder of its own and the server; a test sets its options, starts the server,
 * then logs its players in. Most checks read frames strictly in the order they arrive, so an extra
 * or missing frame shows up as a wrong id or count. One test steps the server's clock by hand, the
 * others run on real time with windows chosen to be very short or very long.
 */
#include <gtest/gtest.h>

#include <google/protobuf/util/message_differencer.h>

#include <random>

#include "server/game_server.h"
#include "server/server_log.h"
#include "server/test_client.h"
#include "server/test_tokens.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server {
namespace {

using wire::Protocol;
using Frame = TestClient::Frame;
using std::chrono::milliseconds;

std::vector<uint16_t> Ids(const std::vector<TestClient::Frame>& frames) {
  std::vector<uint16_t> ids;
  for (const auto& f : frames) ids.push_back(f.id);
  return ids;
}

class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    // The random number keeps test runs at the same time out of each other's accounts.
    dir_ = std::filesystem::temp_directory_path() / ("pawarena-lobby-" + std::to_string(std::random_device{}()));
    // Port 0 lets the system pick a free port; clients ask server_->port() for the real one.
    options_.port = 0;
    options_.data_dir = dir_;
    options_.match_window = milliseconds(300);
    options_.token_key = TestStorePublicKey();
  }
  void TearDown() override {
    // The server goes first, because its data folder is deleted next.
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Hands over options_ as they stand now, so a test must change them before this call.
  void StartServer() {
    server_ = std::make_unique<GameServer>(options_, game::GameData::Load(PAWARENA_TEST_TABLES_DIR, ".bytes"));
    ASSERT_TRUE(server_->Start());
  }
  // Login reads the login's own answers, so the first Next() in a test sees the reply to what the
  // test itself sends.
  std::unique_ptr<TestClient> LoggedIn(const std::string& name) {
    auto c = std::make_unique<TestClient>(server_->port());
    c->Login(name);
    return c;
  }
  static void SendMatch(TestClient& c, uint32_t type) {
    Match m;
    m.set_type(type);
    c.Send(Protocol::C2S_MATCH, m);
  }

  std::filesystem::path dir_;
  GameServerOptions options_;
  std::unique_ptr<GameServer> server_;
};

TEST_F(LobbyTest, PlayersMatchedTogetherAreFilledWithBotsAndStartOneGame) {
  // The window closes when the test says, however slowly the second player arrives.
  options_.virtual_time = true;
  StartServer();
  auto a = LoggedIn("ann");
  auto b = LoggedIn("ben");
  SendMatch(*a, 1);
  auto first = a->Next();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->id, Protocol::S2C_MATCH_UPDATE);
  auto u = first->As<MatchUpdate>();
  EXPECT_EQ(u.count(), 1u);
  EXPECT_EQ(u.max(), 8u);
  EXPECT_EQ(u.start_time(), 0u);
  EXPECT_EQ(u.end_time(), 1u) << "seconds left of a 0.3 s window, rounded up";
  EXPECT_NE(u.status(), 2u);

  SendMatch(*b, 1);
  for (auto* c : {a.get(), b.get()}) {
    auto update = c->Next();
    ASSERT_TRUE(update);
    ASSERT_EQ(update->id, Protocol::S2C_MATCH_UPDATE);
    EXPECT_EQ(update->As<MatchUpdate>().count(), 2u);
  }
  // The clock moves only by these calls: 299 of the 300 ms have gone since ann opened the window,
  // so cat joins with 1 ms left, which still rounds up to 1 second.
  server_->AdvanceTime(milliseconds(299));
  auto cat = LoggedIn("cat");
  SendMatch(*cat, 1);
  for (auto* c : {a.get(), b.get(), cat.get()}) {
    auto update = c->Next();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->As<MatchUpdate>().count(), 3u) << "the window is still open 1 ms before its end";
    EXPECT_EQ(update->As<MatchUpdate>().end_time(), 1u);
  }
  // This makes exactly 300 ms, and the window closes with three players for eight seats.
  server_->AdvanceTime(milliseconds(1));
  for (auto* c : {a.get(), b.get(), cat.get()}) {
    // Until returns the frames up to and including the one asked for, so back() below is the start
    // of the turn.
    auto frames = c->Until(Protocol::S2C_CHESS_STARTTURN);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].id, Protocol::S2C_MATCH_UPDATE);
    EXPECT_EQ(frames[0].As<MatchUpdate>().status(), 2u);
    EXPECT_EQ(frames[1].id, Protocol::S2C_ENTER_CHESS);
    auto turn = frames.back().As<StartTurn>();
    EXPECT_EQ(turn.round(), 1u);
    EXPECT_EQ(turn.remain_time(), 60u);
    // The state of the round follows in its order.
    std::vector<TestClient::Frame> state;
    for (int i = 0; i < 4; ++i) state.push_back(*c->Next());
    EXPECT_EQ(Ids(state), (std::vector<uint16_t>{Protocol::S2C_PLAYER_INFO, Protocol::S2C_PLAYER_PETS,
                                                 Protocol::S2C_SHOP_UPDATE, Protocol::S2C_CHESS_FREEZE}));
    // Seats carry the store's nickname, never the login name.
    EXPECT_EQ(state[0].As<PlayerInfo>().name().rfind("nick-", 0), 0u) << state[0].As<PlayerInfo>().name();
  }
}

TEST_F(LobbyTest, CancelAndRefusedRequestsChangeNothing) {
  // A window of a minute stays open for the whole test, so each change of the count comes from a
  // join, a cancel or a drop.
  options_.match_window = milliseconds(60'000);
  StartServer();
  auto a = LoggedIn("cat");
  auto b = LoggedIn("dan");
  struct Refusal {
    std::function<void()> send;
    uint32_t netid;
    ErrorCode code;
  };
  // Sent while the player waits for nothing: a cancel with no match to leave, and a match type the
  // server refuses. Each error carries the id of the request it answers.
  const std::vector<Refusal> before = {
      {[&] { a->SendEmpty(Protocol::C2S_MATCH_CANCEL); }, Protocol::C2S_MATCH_CANCEL, ErrorCode::Unknown},
      {[&] { SendMatch(*a, 3); }, Protocol::C2S_MATCH, ErrorCode::Unknown},
  };
  for (const auto& r : before) {
    r.send();
    auto f = a->Next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->id, Protocol::S2C_ERROR_CODE);
    EXPECT_EQ(f->As<ErrCode>().netid(), r.netid);
    EXPECT_EQ(f->As<ErrCode>().code(), static_cast<uint32_t>(r.code));
  }
  SendMatch(*a, 1);
  ASSERT_EQ(a->Next()->As<MatchUpdate>().count(), 1u);
  // A player already waiting may not ask again, even for another type. The refusal leaves the
  // count at 1, which is why dan's request below brings it to 2.
  SendMatch(*a, 2);
  auto twice = a->Next();
  ASSERT_EQ(twice->id, Protocol::S2C_ERROR_CODE);
  EXPECT_EQ(twice->As<ErrCode>().netid(), Protocol::C2S_MATCH);

  SendMatch(*b, 1);
  ASSERT_EQ(a->Next()->As<MatchUpdate>().count(), 2u);
  ASSERT_EQ(b->Next()->As<MatchUpdate>().count(), 2u);
  a->SendEmpty(Protocol::C2S_MATCH_CANCEL);
  auto after_cancel = b->Next();
  ASSERT_EQ(after_cancel->id, Protocol::S2C_MATCH_UPDATE);
  EXPECT_EQ(after_cancel->As<MatchUpdate>().count(), 1u);
  // A player who drops while waiting leaves the same way.
  auto c = LoggedIn("eve");
  SendMatch(*c, 1);
  // The count is 2 and not 3 because cat's cancel took that seat out before eve came.
  ASSERT_EQ(c->Next()->As<MatchUpdate>().count(), 2u);
  ASSERT_EQ(b->Next()->As<MatchUpdate>().count(), 2u);
  // Destroying the client closes its connection without a cancel; dan hears of it only through the
  // lower count.
  c.reset();
  auto after_drop = b->Next();
  ASSERT_TRUE(after_drop);
  EXPECT_EQ(after_drop->As<MatchUpdate>().count(), 1u);
}

// Plays like the client's network layer would: buys what it can afford, ends the turn,
// reports each replay as seen, until the game ends.
struct GameLog {
  uint32_t rounds = 0;
  uint32_t wins = 0;
  // Points from the latest S2C_SKINS seen by the game loop; stays 0 until one arrives there.
  uint32_t last_points = 0;
  bool ended = false;
  std::vector<std::string> errors;
};

// Spends one round's coins and ends the turn. The caller fills shop, army and coins from the
// round's state; army and coins are brought up to date after each purchase, while shop is left
// alone because the loop is walking it.
void PlayRound(TestClient& c, GameLog& log, std::map<uint32_t, _Pet>& shop, std::map<uint32_t, _Pet>& army,
               uint32_t& coins) {
  // Buy the first offer into the first free slot, as long as coins last.
  for (auto& [slot, offer] : shop) {
    // Counts on an offer costing 3 coins: at that price, 10 coins buy three pets and the loop
    // stops with 1 left.
    if (coins < 3) break;
    uint32_t free = 0;
    // Finds the lowest empty slot of five. With pets in 1 and 3, slot 1 gives 0, slot 2 gives 2
    // and the search ends; a full army leaves 0.
    for (uint32_t s = 1; s <= 5 && !free; ++s) free = army.count(s) ? 0 : s;
    if (!free) break;
    Shopping buy;
    buy.set_guid(offer.guid());
    buy.set_slot(free);
    buy.set_index(slot);
    c.Send(Protocol::C2S_CHESS_BUY, buy);
    // Waiting for the shop update before the next offer means coins and army already reflect this
    // purchase.
    auto frames = c.Until(Protocol::S2C_SHOP_UPDATE);
    for (const auto& f : frames) {
      if (f.id == Protocol::S2C_PLAYER_PETS) {
        army.clear();
        // The named message keeps the map alive for the whole loop; a range-for over a member of a
        // temporary may not.
        const auto pets = f.As<PlayerPets>();
        for (const auto& [k, v] : pets.pets()) army[k] = v;
      }
      if (f.id == Protocol::S2C_PLAYER_INFO) coins = f.As<PlayerInfo>().coin();
      if (f.id == Protocol::S2C_ERROR_CODE) log.errors.push_back("buy refused");
    }
  }
  PetsFormation formation;
  // Turns the army around: it is keyed by slot, the formation by the pet's guid.
  for (const auto& [slot, pet] : army) (*formation.mutable_pets())[pet.guid()] = slot;
  c.Send(Protocol::C2S_CHESS_ENDTURN, formation);
}

TEST_F(LobbyTest, AProtocolBotPlaysAWholeGameAndEarnsPointsForWins) {
  options_.match_window = milliseconds(10);
  StartServer();
  auto c = LoggedIn("solo");
  SendMatch(*c, 1);
  GameLog log;
  std::map<uint32_t, _Pet> shop, army;
  uint32_t coins = 0;
  // Handles one frame at a time and leaves only at S2C_CHESS_END or through a failed check. Ids
  // without a case are skipped.
  while (!log.ended) {
    auto f = c->Next();
    ASSERT_TRUE(f) << "the connection ended in round " << log.rounds;
    switch (f->id) {
      case Protocol::S2C_CHESS_STARTTURN:
        ++log.rounds;
        break;
      case Protocol::S2C_PLAYER_INFO:
        coins = f->As<PlayerInfo>().coin();
        break;
      case Protocol::S2C_PLAYER_PETS: {
        army.clear();
        const auto pets = f->As<PlayerPets>();
        for (const auto& [k, v] : pets.pets()) army[k] = v;
        break;
      }
      case Protocol::S2C_SHOP_UPDATE: {
        shop.clear();
        const auto offers = f->As<ShopAll>();
        for (const auto& [k, v] : offers.pets()) shop[k] = v;
        break;
      }
      case Protocol::S2C_CHESS_FREEZE:
        // The freeze frame closes a round's state, after the player's info, pets and shop, so all
        // three maps and numbers belong to this round when the turn is played.
        PlayRound(*c, log, shop, army, coins);
        break;
      case Protocol::S2C_CHESS_ENDOFBATTLE: {
        auto cmds = f->As<BattleCmds>();
        ASSERT_LE(cmds.wintype(), 2u);
        ASSERT_FALSE(cmds.cmds().empty());
        ASSERT_TRUE(cmds.cmds().count(1));
        if (cmds.wintype() == 1) ++log.wins;
        // Reports the replay as seen, so the game need not sit out its timeout for replays.
        c->SendEmpty(Protocol::C2S_CHESS_PLAY_END);
        break;
      }
      case Protocol::S2C_SKINS:
        log.last_points = f->As<Skins>().points();
        break;
      case Protocol::S2C_CHESS_END:
        log.ended = true;
        break;
      default:
        break;
    }
  }
  EXPECT_GE(log.rounds, 2u);
  EXPECT_TRUE(log.errors.empty());
  // Each win is worth 10 points on top of 100, so three wins must give 130. Without a win the
  // points are not checked, as last_points may never have been set.
  if (log.wins > 0) {
    EXPECT_EQ(log.last_points, 100u + 10u * log.wins);
  }
  // After the end the player is back in the lobby and may match again.
  SendMatch(*c, 1);
  auto again = c->Until(Protocol::S2C_MATCH_UPDATE);
  ASSERT_FALSE(again.empty());
}

TEST_F(LobbyTest, ReturningMidGameGetsTheRecruitPageAndTheStateWithTheTimeLeft) {
  options_.match_window = milliseconds(10);
  options_.room.round_time = milliseconds(30'000);
  StartServer();
  ShopAll before;
  {
    auto c = LoggedIn("roam");
    SendMatch(*c, 1);
    auto frames = c->Until(Protocol::S2C_SHOP_UPDATE);
    ASSERT_FALSE(frames.empty());
    // Kept to compare with the shop sent after the return.
    before = frames.back().As<ShopAll>();
  }
  // The first client went out of scope with the block above, so its connection is closed and this
  // is a return to a running game.
  auto back = std::make_unique<TestClient>(server_->port());
  ::Login login;
  login.set_account("roam");
  login.set_token(TestToken("roam"));
  // Sent by hand instead of through LoggedIn, which would read the login's answers that this test
  // wants to compare.
  back->Send(Protocol::C2S_LOGIN, login);
  auto frames = back->Until(Protocol::S2C_CHESS_FREEZE);
  std::vector<uint16_t> ids;
  for (const auto& f : frames) ids.push_back(f.id);
  EXPECT_EQ(ids,
            (std::vector<uint16_t>{Protocol::C2S_LOGIN, Protocol::S2C_SKINS, Protocol::S2C_ENTER_GAME,
                                   Protocol::C2S_NEW_GAME, Protocol::S2C_CHESS_STARTTURN, Protocol::S2C_PLAYER_INFO,
                                   Protocol::S2C_PLAYER_PETS, Protocol::S2C_SHOP_UPDATE, Protocol::S2C_CHESS_FREEZE}));
  // The fixed positions below exist only when all nine frames came; a different number has already
  // failed the check above.
  if (frames.size() == 9) {
    auto turn = frames[4].As<StartTurn>();
    EXPECT_EQ(turn.round(), 1u);
    // Rounds last 30 seconds here, so the time left must lie between 1 and 30.
    EXPECT_GE(turn.remain_time(), 1u);
    EXPECT_LE(turn.remain_time(), 30u);
    // Compares the messages field by field: new offers after the return would fail here.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(frames[7].As<ShopAll>(), before))
        << "the same shop as before the drop";
  }
}

}  // namespace
}  // namespace pawarena::server
