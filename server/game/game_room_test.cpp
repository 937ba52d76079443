/*
 * Tests the room in two ways: whole games of bots run through SimulateGames, and a fixture with
 * one real player whose requests and clock the test controls. The fixture's hooks collect what the
 * room delivers, who left and whether the game finished. Tests move the game by calling Handle,
 * Attach or Detach and by advancing the virtual scheduler, then check the phase, the round and the
 * collected messages. Nothing waits on real time.
 */
#include "server/game/game_room.h"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "server/game/simulation.h"
#include "server/game/test_game_data.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server::game {
namespace {

using std::chrono::milliseconds;
using wire::Protocol;

// Two runs with the same arguments must agree on rounds, winners and the number of battle
// commands. A stray random draw would most likely show in the command count first.
TEST(GameRoomTest, EightBotsPlayToTheEndTheSameWayEveryTime) {
  auto data = GameData::Load(PAWARENA_TEST_TABLES_DIR, ".bytes");
  auto first = SimulateGames(data, 3, 11);
  auto second = SimulateGames(data, 3, 11);
  ASSERT_EQ(first.size(), 3u);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_GE(first[i].rounds, 2u);
    EXPECT_LT(first[i].rounds, RoomOptions{}.max_rounds) << "ended by its rules, not by the round limit";
    EXPECT_FALSE(first[i].winners.empty());
    // A round starts only with at least two players alive, so each one has at least one battle.
    EXPECT_GE(first[i].battles, first[i].rounds);
    EXPECT_EQ(first[i].rounds, second[i].rounds);
    EXPECT_EQ(first[i].winners, second[i].winners);
    EXPECT_EQ(first[i].commands, second[i].commands);
  }
}

// One real player among bots, on virtual time.
class RoomWithPlayer : public ::testing::Test {
 protected:
  // Seats one real player, "me", and seven bots, which are bots because their account is empty.
  // The times are set here so that the 60 and 90 second steps in the tests do not depend on the
  // defaults. Start already sends the first round's messages, so many tests clear sent_ first.
  void SetUp() override {
    RoomOptions options;
    options.round_time = milliseconds(60'000);
    options.play_end_timeout = milliseconds(90'000);
    std::vector<SeatInfo> seats = {{"me", "me"}};
    for (int i = 1; i < 8; ++i) seats.push_back({"", "bot" + std::to_string(i)});
    GameRoom::Hooks hooks;
    // The account is ignored because the room delivers nothing to bots, so everything here is for
    // "me".
    hooks.deliver = [this](const std::string&, const Outbox& out) {
      sent_.insert(sent_.end(), out.begin(), out.end());
    };
    hooks.left = [this](const std::string& account) { left_.push_back(account); };
    hooks.finished = [this] { finished_ = true; };
    room_ = std::make_unique<GameRoom>(1, TestGameData(), scheduler_, options, seats, hooks);
    room_->Start();
  }
  std::vector<uint32_t> TakeIds() {
    std::vector<uint32_t> ids;
    for (const auto& m : sent_) ids.push_back(m.id);
    sent_.clear();
    return ids;
  }
  bool Sent(uint32_t id) const {
    return std::any_of(sent_.begin(), sent_.end(), [id](const Outgoing& m) { return m.id == id; });
  }

  // Declared before room_ so that it is destroyed after it: the room's destructor may still cancel
  // a timer on it.
  VirtualScheduler scheduler_;
  std::unique_ptr<GameRoom> room_;
  Outbox sent_;
  std::vector<std::string> left_;
  bool finished_ = false;
};

TEST_F(RoomWithPlayer, TheRoundWaitsForThePlayerUntilTimeIsUp) {
  EXPECT_EQ(TakeIds(),
            (std::vector<uint32_t>{Protocol::S2C_CHESS_STARTTURN, Protocol::S2C_PLAYER_INFO, Protocol::S2C_PLAYER_PETS,
                                   Protocol::S2C_SHOP_UPDATE, Protocol::S2C_CHESS_FREEZE}));
  // Stops one second short of the limit to show that the timer, and nothing earlier, ends the
  // turn.
  scheduler_.AdvanceBy(milliseconds(59'000));
  EXPECT_EQ(room_->phase(), GameRoom::Phase::Recruit) << "bots are done, the player is not";
  scheduler_.AdvanceBy(milliseconds(1'000));
  EXPECT_EQ(room_->phase(), GameRoom::Phase::Battle);
  // Exactly two messages: the player gets only their own battle, not those of the bots.
  EXPECT_EQ(TakeIds(), (std::vector<uint32_t>{Protocol::S2C_CHESS_STARTOFBATTLE, Protocol::S2C_CHESS_ENDOFBATTLE}));
  // Nobody reports the replay: the next round starts after the play-end limit.
  scheduler_.AdvanceBy(milliseconds(89'000));
  EXPECT_EQ(room_->round(), 1u);
  scheduler_.AdvanceBy(milliseconds(1'000));
  scheduler_.RunAll(1);
  EXPECT_EQ(room_->round(), 2u);
  EXPECT_TRUE(Sent(Protocol::S2C_CHESS_STARTTURN));
}

TEST_F(RoomWithPlayer, RefusalsCarryTheRequestAndEndTurnAndPlayEndMoveTheGameOn) {
  sent_.clear();
  Shopping buy;
  buy.set_guid("not-an-offer");
  buy.set_slot(1);
  buy.set_index(1);
  room_->Handle("me", Protocol::C2S_CHESS_BUY, buy.SerializeAsString());
  // A refused purchase puts no state back, so only the echoed request and the error arrive.
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0].id, Protocol::C2S_CHESS_BUY);
  EXPECT_EQ(sent_[0].code, static_cast<uint32_t>(ErrorCode::Unknown));
  const auto& err = static_cast<const ErrCode&>(*sent_[1].body);
  EXPECT_EQ(sent_[1].id, Protocol::S2C_ERROR_CODE);
  EXPECT_EQ(err.netid(), Protocol::C2S_CHESS_BUY);
  sent_.clear();

  // Spend the coins, then one more purchase is short of coins.
  const PlayerState* me = room_->State("me");
  for (int i = 0; i < 3; ++i) room_->Handle("me", Protocol::C2S_CHESS_ROLL, "");
  // Each roll costs one coin: 10 at the start less 3 leaves 7, and the seven rolls below bring it
  // to 0.
  EXPECT_EQ(me->coins, 7u);
  uint32_t slot = 0;
  for (uint32_t s = 1; s <= 5 && !slot; ++s) slot = me->shop[s] ? s : 0;
  for (int i = 0; i < 7; ++i) room_->Handle("me", Protocol::C2S_CHESS_ROLL, "");
  sent_.clear();
  // The offer's guid is read after the last roll, as rolling changes the shop. The offer is then
  // valid and only the coins are missing.
  buy.set_guid(me->shop[slot]->pet.guid);
  buy.set_index(slot);
  room_->Handle("me", Protocol::C2S_CHESS_BUY, buy.SerializeAsString());
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0].code, static_cast<uint32_t>(ErrorCode::NotEnoughCoin));
  EXPECT_EQ(static_cast<const ErrCode&>(*sent_[1].body).code(), static_cast<uint32_t>(ErrorCode::NotEnoughCoin));
  sent_.clear();

  room_->Handle("me", Protocol::C2S_CHESS_ENDTURN, PetsFormation().SerializeAsString());
  // The battle starts inside Handle, with no need to advance the clock, because the bots have
  // already ended their turns.
  EXPECT_EQ(room_->phase(), GameRoom::Phase::Battle) << "the last real player ended the turn";
  sent_.clear();
  room_->Handle("me", Protocol::C2S_CHESS_ROLL, "");
  ASSERT_EQ(sent_.size(), 2u) << "no recruiting during the battle";
  EXPECT_EQ(sent_[0].code, static_cast<uint32_t>(ErrorCode::Unknown));
  room_->Handle("me", Protocol::C2S_CHESS_PLAY_END, "");
  // The next round is queued on a zero-delay timer, so it begins only when the scheduler runs.
  scheduler_.RunAll(1);
  EXPECT_EQ(room_->round(), 2u);
}

TEST_F(RoomWithPlayer, APlayerWhoIsGoneIsPlayedByABotAndGetsTheStateBack) {
  room_->Detach("me");
  // One step covers the whole round: time runs out, a bot plays the turn, the battle finds nobody
  // to wait for, and round 2 starts at the same virtual moment.
  scheduler_.AdvanceBy(milliseconds(60'000));
  EXPECT_EQ(room_->round(), 2u) << "the battle does not wait for the replay of someone gone";
  EXPECT_EQ(room_->phase(), GameRoom::Phase::Recruit);
  EXPECT_GT(room_->State("me")->army_size(), 0u) << "the bot bought for the absent player";
  sent_.clear();
  scheduler_.AdvanceBy(milliseconds(20'000));
  room_->Attach("me");
  // The new-game message, the turn start and the four state messages make six.
  ASSERT_GE(sent_.size(), 6u);
  EXPECT_EQ(sent_[0].id, Protocol::C2S_NEW_GAME);
  EXPECT_EQ(sent_[1].id, Protocol::S2C_CHESS_STARTTURN);
  // 20 of the 60 seconds have passed.
  EXPECT_EQ(static_cast<const StartTurn&>(*sent_[1].body).remain_time(), 40u);
  EXPECT_EQ(static_cast<const StartTurn&>(*sent_[1].body).round(), 2u);
}

// An empty army loses every battle: the health lost steps up after rounds 2 and 4, and a player
// stays in the game down to 1 health and leaves at 0.
TEST_F(RoomWithPlayer, TheDefeatCostStepsUpAfterRoundsTwoAndFourAndHealthZeroLeaves) {
  struct Case {
    uint32_t round;
    uint32_t lost;
  };
  // The losses add up to the starting health: 1 + 1 + 2 + 2 + 3 = 9 leaves 1 of 10. Round 6 would
  // cost 3 again but takes only the 1 that is left.
  const std::vector<Case> cases = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(room_->round(), c.round);
    const uint32_t before = room_->State("me")->health;
    // The player buys nothing and sends an empty formation, so the army stays empty.
    room_->Handle("me", Protocol::C2S_CHESS_ENDTURN, PetsFormation().SerializeAsString());
    ASSERT_EQ(room_->phase(), GameRoom::Phase::Battle) << "round " << c.round;
    const PlayerState* me = room_->State("me");
    ASSERT_TRUE(me) << "round " << c.round;
    EXPECT_EQ(before - me->health, c.lost) << "round " << c.round;
    if (me->health > 0) {
      EXPECT_TRUE(left_.empty()) << "round " << c.round << ": still in at " << me->health;
      room_->Handle("me", Protocol::C2S_CHESS_PLAY_END, "");
      scheduler_.RunAll(1);
    }
  }
  // Health is already 0 here, but the player leaves only when the battle phase finishes, which the
  // play-end report below brings about. State can still be read because the seat is kept.
  EXPECT_EQ(room_->State("me")->health, 0u);
  room_->Handle("me", Protocol::C2S_CHESS_PLAY_END, "");
  scheduler_.RunAll(1);
  EXPECT_EQ(left_, std::vector<std::string>{"me"}) << "out at 0 health";
}

TEST_F(RoomWithPlayer, GivingUpIsAnsweredAndLeavesTheGame) {
  sent_.clear();
  room_->Handle("me", Protocol::C2S_CHESS_GIVEUP, "");
  // Only the answer arrives. The player is out before the game ends, so no end message follows and
  // left is called just once.
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].id, Protocol::C2S_CHESS_GIVEUP);
  EXPECT_EQ(sent_[0].code, 0u);
  EXPECT_EQ(left_, std::vector<std::string>{"me"});
  EXPECT_FALSE(room_->Holds("me"));
  EXPECT_TRUE(finished_) << "a game with no real player left ends";
}

}  // namespace
}  // namespace pawarena::server::game

namespace pawarena::server::game {
namespace {

TEST(GameRoomTest, RecordsAreWrittenForBothSidesWithTheOutcomeAndTheEndStats) {
  // The process id keeps parallel runs apart, and the directory is cleared first in case an
  // earlier run with the same id left files behind.
  const auto dir = std::filesystem::temp_directory_path() / ("pawarena-records-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  RoomOptions options;
  options.record_dir = dir;
  auto games = SimulateGames(GameData::Load(PAWARENA_TEST_TABLES_DIR, ".bytes"), 1, 3, options);
  struct Side {
    uint32_t wintype = 0;
    std::string cmds;  // the commands, which both sides share
  };
  std::map<std::string, std::map<uint32_t, Side>> battles;  // by file stem without the camp
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const auto pos = name.find("_camp");
    ASSERT_NE(pos, std::string::npos);
    // Skips the five characters of "_camp", and stoi stops at the dot:
    // "game1_round2_battle3_camp2.json" gives camp 2 and the key "game1_round2_battle3".
    const uint32_t camp = static_cast<uint32_t>(std::stoi(name.substr(pos + 5)));
    const auto j = nlohmann::json::parse(text.str());
    BattleInfo info;
    BattleCmds cmds;
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(j.at("info").dump(), &info).ok());
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(j.at("cmds").dump(), &cmds).ok());
    EXPECT_EQ(info.player().camp(), camp) << "the player of each file is its own camp";
    // The camps are 1 and 2, so 3 less one gives the other.
    EXPECT_EQ(info.enemy().camp(), 3 - camp);
    EXPECT_TRUE(cmds.cmds().count(1));
    EXPECT_LE(cmds.wintype(), 2u);
    EXPECT_LE(cmds.health(), info.player().info().health()) << "health after the battle";
    const bool ghost = info.player().info().guid().starts_with("ghost_");  // its owner is not in this battle
    // A ghost's defeat costs its owner nothing, so its health stays equal and only the looser
    // check above applies.
    if (cmds.wintype() == 2 && !ghost) {
      EXPECT_LT(cmds.health(), info.player().info().health()) << "a defeat costs health";
    }
    std::set<std::string> army;
    for (const auto* side : {&info.player(), &info.enemy()}) {
      for (const auto& [slot, pet] : side->pets()) army.insert(pet.guid());
    }
    size_t ended = 0;
    for (const auto& pet : j.at("end")) {
      // Counts only the pets that started the battle. The end list may also name others, which add
      // 0 here.
      ended += army.count(pet.at("guid").get<std::string>());
      EXPECT_LE(pet.at("atk").get<int>(), 50);
      // A pet still on the field must have at least 1 health; one that is gone may have 0.
      EXPECT_GE(pet.at("health").get<int>(), pet.at("on_field").get<bool>() ? 1 : 0);
    }
    EXPECT_EQ(ended, army.size()) << "every pet of both armies has its end stats";
    // Protobuf maps have no fixed iteration order. Sorting by turn makes the joined text of both
    // sides comparable.
    const std::map<uint32_t, RecordCmdList> turns(cmds.cmds().begin(), cmds.cmds().end());
    std::string all;
    for (const auto& [turn, list] : turns) all += std::to_string(turn) + list.SerializeAsString();
    battles[name.substr(0, pos)][camp] = {cmds.wintype(), all};
  }
  std::filesystem::remove_all(dir);
  // A record that could not be written is only logged by the room, so a missing battle shows up in
  // this count and a missing side in the check below.
  EXPECT_EQ(battles.size(), games[0].battles);
  for (const auto& [stem, sides] : battles) {
    SCOPED_TRACE(stem);
    ASSERT_EQ(sides.size(), 2u) << "both camps' views";
    const uint32_t a = sides.at(1).wintype, b = sides.at(2).wintype;
    // The two views must mirror each other: both a draw, or one win and one defeat.
    EXPECT_TRUE((a == 0 && b == 0) || (a == 1 && b == 2) || (a == 2 && b == 1)) << a << " " << b;
    EXPECT_EQ(sides.at(1).cmds, sides.at(2).cmds);
  }
}

}  // namespace
}  // namespace pawarena::server::game
