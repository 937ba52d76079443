/*
 * Drives the recruit actions on a prepared player state and compares the error code, the state
 * afterwards and the messages in the reply. Single actions are rows of one table, run by a common
 * loop. The other tests cover what needs several steps or another set-up: the lock after a turn
 * ends, formation maps, a formation sent after a merge, the text of skill and goods commands, and
 * the start of a round. The states come from the fixture's Fresh, so the expected numbers rest on
 * its 10 coins and its known shop and goods.
 */
#include "server/game/recruit.h"

#include <gtest/gtest.h>

#include <functional>

#include "server/game/recruit_test_support.h"
#include "server/game/test_game_data.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server::game {
namespace {

using wire::Protocol;

// Each row runs alone on its own state. To add one, give the state change, the action and the
// expected error; a null setup or check is skipped, and so is an empty id list.
TEST_F(RecruitTest, ActionsByTable) {
  struct Case {
    std::string name;
    std::function<void(PlayerState&)> setup;
    std::function<ActionResult(PlayerState&)> act;
    ErrorCode error;
    std::function<void(const PlayerState&)> check;
    std::vector<uint32_t> ids;  // empty: not checked
  };
  // Places a pet with its kind's base values straight into the army, so no coins are spent and no
  // ability or message is set off before the action under test.
  auto army = [this](PlayerState& p, uint32_t slot, uint32_t kind, const std::string& guid) {
    p.army[slot] = MakePet(kind, guid);
  };
  const std::vector<Case> cases = {
      {"buy into an empty slot",
       nullptr,
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 3, 1)); },
       ErrorCode::OK,
       [](const PlayerState& p) {
         // The price is 3, so 10 coins become 7, and the offer leaves the shop with the same guid
         // it had there.
         EXPECT_EQ(p.coins, 7u);
         // The slot must be filled before it is read below. In this lambda a failed ASSERT leaves
         // only the lambda, so the loop still goes on to compare the message ids.
         ASSERT_TRUE(p.army[3]);
         EXPECT_EQ(p.army[3]->guid, "s1");
         EXPECT_FALSE(p.shop[1]);
       },
       {Protocol::C2S_CHESS_BUY, Protocol::S2C_PLAYER_PETS, Protocol::S2C_PLAYER_PET, Protocol::S2C_PLAYER_INFO,
        Protocol::S2C_SHOP_UPDATE}},
      {"buy without the coins",
       [](PlayerState& p) { p.coins = 2; },
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 1, 1)); },
       ErrorCode::NotEnoughCoin,
       [](const PlayerState& p) {
         // The refusal must come before any change: coins, army slot and offer are all as they
         // were.
         EXPECT_EQ(p.coins, 2u);
         EXPECT_FALSE(p.army[1]);
         EXPECT_TRUE(p.shop[1]);
       },
       {}},
      {"buy onto another kind",
       [&](PlayerState& p) { army(p, 1, kWall, "w"); },
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 1, 1)); },
       ErrorCode::Unknown,
       [](const PlayerState& p) { EXPECT_EQ(p.army[1]->guid, "w"); },
       {}},
      {"buy with a guid of another slot",
       nullptr,
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s2", 1, 1)); },
       ErrorCode::Unknown,
       [](const PlayerState& p) { EXPECT_EQ(p.coins, 10u); },
       {}},
      {"buy into slot 6",
       nullptr,
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 6, 1)); },
       ErrorCode::Unknown,
       nullptr,
       {}},
      {"buy onto the same kind gains experience",
       [&](PlayerState& p) { army(p, 2, kPlain, "old"); },
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 2, 1)); },
       ErrorCode::OK,
       [](const PlayerState& p) {
         // The pet already in the slot stays and the bought one turns into 1 experience, which
         // also adds 1 attack and 1 health: 2 becomes 3 for both. No new pet appears, so the reply
         // carries S2C_PET_EXP in place of S2C_PLAYER_PET.
         EXPECT_EQ(p.army[2]->guid, "old");
         EXPECT_EQ(p.army[2]->exp, 1u);
         EXPECT_EQ(p.army[2]->atk, 3);
         EXPECT_EQ(p.army[2]->health, 3);
       },
       {Protocol::C2S_CHESS_BUY, Protocol::S2C_PLAYER_PETS, Protocol::S2C_PET_EXP, Protocol::S2C_PLAYER_INFO,
        Protocol::S2C_SHOP_UPDATE}},
      {"a bought pet's ability shows as a live command first",
       [&](PlayerState& p) { army(p, 1, kPlain, "friend"); },
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s2", 2, 2)); },
       ErrorCode::OK,
       [](const PlayerState& p) {
         // The pet bought into slot 2 gives its friend in slot 1 one attack, 2 + 1 = 3. The ids
         // below put that command ahead of the pet lists.
         EXPECT_EQ(p.army[1]->atk, 3);
         EXPECT_EQ(p.army[2]->atk, 1) << "the cheerer does not cheer itself";
       },
       {Protocol::C2S_CHESS_BUY, Protocol::S2C_CHESS_CMD, Protocol::S2C_PLAYER_PETS, Protocol::S2C_PLAYER_PET,
        Protocol::S2C_PLAYER_INFO, Protocol::S2C_SHOP_UPDATE}},
      {"sell pays the level and the ability",
       [&](PlayerState& p) {
         army(p, 4, kMerchant, "m");
         // A level above the starting one lets the payment for the level show up in the total.
         p.army[4]->level = 2;
       },
       [&](PlayerState& p) {
         PlayerPet r;
         r.mutable_pet()->set_guid("m");
         r.mutable_pet()->set_slot(4);
         return recruit_.Sell(p, r);
       },
       ErrorCode::OK,
       [](const PlayerState& p) {
         // The level and the ability together bring 4 coins, 10 + 4 = 14.
         EXPECT_EQ(p.coins, 14u);
         EXPECT_FALSE(p.army[4]);
       },
       {Protocol::C2S_CHESS_SELL, Protocol::S2C_CHESS_CMD, Protocol::S2C_PLAYER_PETS, Protocol::S2C_PLAYER_INFO,
        Protocol::S2C_SHOP_UPDATE}},
      {"sell a pet that is not mine",
       nullptr,
       [&](PlayerState& p) {
         PlayerPet r;
         // The guid belongs to a shop offer, so this also shows that an offer cannot be sold as if
         // it were in the army.
         r.mutable_pet()->set_guid("s1");
         return recruit_.Sell(p, r);
       },
       ErrorCode::Unknown,
       [](const PlayerState& p) { EXPECT_EQ(p.coins, 10u); },
       {}},
      {"roll keeps frozen offers",
       [](PlayerState& p) { p.shop[3]->frozen = true; },
       [&](PlayerState& p) { return recruit_.Roll(p); },
       ErrorCode::OK,
       [this](const PlayerState& p) {
         // A roll costs 1 coin, 10 - 1 = 9.
         EXPECT_EQ(p.coins, 9u);
         EXPECT_EQ(p.shop[3]->pet.guid, "s3");
         // Guids are compared and not kinds, because a fresh draw may land on the same kind again.
         // New offers take guids from the fixture's counter, such as "n1", so a changed guid
         // proves that the slot was drawn anew.
         EXPECT_NE(p.shop[1]->pet.guid, "s1");
         EXPECT_NE(p.goods[1]->pet.guid, "g1");
         EXPECT_LE(data_->pets.at(p.shop[1]->pet.kind).tier, 1) << "round 1 offers tier 1 only";
         EXPECT_NE(p.shop[1]->pet.kind, kToken) << "summoned-only pets are never offered";
       },
       {Protocol::S2C_SHOP_UPDATE, Protocol::C2S_CHESS_ROLL, Protocol::S2C_PLAYER_INFO, Protocol::S2C_CHESS_FREEZE}},
      {"roll without coins",
       [](PlayerState& p) { p.coins = 0; },
       [&](PlayerState& p) { return recruit_.Roll(p); },
       ErrorCode::NotEnoughCoin,
       [](const PlayerState& p) { EXPECT_EQ(p.shop[1]->pet.guid, "s1"); },
       {}},
      {"freeze toggles a goods offer",
       [](PlayerState& p) { p.goods[2]->frozen = true; },
       [&](PlayerState& p) { return recruit_.Freeze(p, Shop("g2", 0, 0)); },
       ErrorCode::OK,
       [](const PlayerState& p) { EXPECT_FALSE(p.goods[2]->frozen); },
       {Protocol::C2S_CHESS_FREEZE, Protocol::S2C_CHESS_FREEZE}},
      {"freeze an unknown guid",
       nullptr,
       [&](PlayerState& p) { return recruit_.Freeze(p, Shop("zz", 0, 0)); },
       ErrorCode::Unknown,
       nullptr,
       {}},
      {"merge two of a kind",
       [&](PlayerState& p) {
         // The request names slot 4 as the pet that stays and index 1 as the pet used up, so "b"
         // must survive in its own place even though "a" stands in the lower slot.
         army(p, 1, kPlain, "a");
         army(p, 4, kPlain, "b");
         p.army[4]->exp = 1;
       },
       [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 4, 1)); },
       ErrorCode::OK,
       [](const PlayerState& p) {
         EXPECT_FALSE(p.army[1]);
         EXPECT_EQ(p.army[4]->guid, "b");
         EXPECT_EQ(p.army[4]->level, 2u) << "1 + 0 experience on top of 1 fills level 1's bar of 2";
         EXPECT_EQ(p.army[4]->exp, 0u);
       },
       {Protocol::C2S_PET_LEVELUP, Protocol::S2C_PLAYER_PETS, Protocol::S2C_PET_LEVELUP}},
      {"merge below the threshold",
       [&](PlayerState& p) {
         // Neither pet has experience yet, so the merge gives 0 + 1 + 0 = 1. That is short of the
         // 2 needed for level 2, and the reply carries S2C_PET_EXP instead of S2C_PET_LEVELUP.
         army(p, 1, kPlain, "a");
         army(p, 2, kPlain, "b");
       },
       [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 2, 1)); },
       ErrorCode::OK,
       [](const PlayerState& p) {
         EXPECT_EQ(p.army[2]->level, 1u);
         EXPECT_EQ(p.army[2]->exp, 1u);
       },
       {Protocol::C2S_PET_LEVELUP, Protocol::S2C_PLAYER_PETS, Protocol::S2C_PET_EXP}},
      {"merge of two kinds",
       [&](PlayerState& p) {
         army(p, 1, kPlain, "a");
         army(p, 2, kWall, "b");
       },
       [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 2, 1)); },
       ErrorCode::Unknown,
       [](const PlayerState& p) { EXPECT_TRUE(p.army[1] && p.army[2]); },
       {}},
      {"merge a slot with itself",
       [&](PlayerState& p) { army(p, 1, kPlain, "a"); },
       [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 1, 1)); },
       ErrorCode::Unknown,
       nullptr,
       {}},
      {"goods eaten at once",
       [&](PlayerState& p) { army(p, 2, kPlain, "a"); },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g1", 2, 1)); },
       ErrorCode::OK,
       [](const PlayerState& p) {
         // The apple adds 1 to attack and health, 2 + 1 = 3, and costs 3 coins, 10 - 3 = 7.
         EXPECT_EQ(p.army[2]->atk, 3);
         EXPECT_EQ(p.army[2]->health, 3);
         EXPECT_EQ(p.coins, 7u);
         EXPECT_FALSE(p.goods[1]);
       },
       {Protocol::C2S_CHESS_USEGOODS, Protocol::S2C_CHESS_CMD, Protocol::S2C_PLAYER_PETS, Protocol::S2C_PLAYER_INFO,
        Protocol::S2C_SHOP_UPDATE}},
      {"goods for the whole shop",
       [&](PlayerState& p) { army(p, 2, kPlain, "a"); },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g2", 2, 2)); },
       ErrorCode::OK,
       [](const PlayerState& p) {
         // The request names army slot 2, yet the gain goes to the shop: the first offer's attack
         // rises from 2 to 3, while the army pet keeps its 2. Looking at slot 5 as well shows that
         // the effect reaches the end of the shop.
         EXPECT_EQ(p.shop[1]->pet.atk, 3);
         EXPECT_EQ(p.shop[5]->pet.health, 6);
         EXPECT_EQ(p.army[2]->atk, 2);
       },
       {}},
      {"carried goods become the pet's skill",
       [&](PlayerState& p) {
         // Fresh stocks no charm, so this offer replaces the apple in goods slot 1.
         army(p, 1, kPlain, "a");
         Pet charm;
         charm.guid = "g3";
         charm.kind = kCharm;
         p.goods[1] = Offer{charm, false};
       },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g3", 1, 1)); },
       ErrorCode::OK,
       [](const PlayerState& p) {
         // The goods kind is stored in the pet's skill field, and the attack stays at 2, so
         // nothing was eaten at once.
         EXPECT_EQ(p.army[1]->skill, kCharm);
         EXPECT_EQ(p.army[1]->atk, 2);
       },
       {}},
      {"goods on an empty slot",
       nullptr,
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g1", 2, 1)); },
       ErrorCode::Unknown,
       [](const PlayerState& p) { EXPECT_TRUE(p.goods[1]); },
       {}},
      {"goods without the coins",
       [&](PlayerState& p) {
         army(p, 2, kPlain, "a");
         p.coins = 1;
       },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g1", 2, 1)); },
       ErrorCode::NotEnoughCoin,
       [](const PlayerState& p) { EXPECT_EQ(p.army[2]->atk, 2); },
       {}},
      {"merge two pets at the top level",
       [&](PlayerState& p) {
         army(p, 1, kPlain, "a");
         army(p, 2, kPlain, "b");
         // Both pets have to be at the top for a refusal; with just one of them there, the merge
         // goes through.
         p.army[1]->level = kMaxLevel;
         p.army[2]->level = kMaxLevel;
       },
       [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 2, 1)); },
       ErrorCode::Unknown,
       [](const PlayerState& p) {
         ASSERT_TRUE(p.army[1] && p.army[2]);
         EXPECT_EQ(p.army[2]->level, kMaxLevel);
       },
       {}},
      {"buy into a full army of other kinds",
       [&](PlayerState& p) {
         // Every slot has to hold another kind: one pet of the offered kind would allow a purchase
         // onto it for experience.
         for (uint32_t s = 1; s <= 5; ++s) army(p, s, kWall, "w" + std::to_string(s));
       },
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 1, 1)); },
       ErrorCode::Unknown,
       [](const PlayerState& p) {
         EXPECT_EQ(p.coins, 10u);
         EXPECT_EQ(p.army[1]->guid, "w1");
         EXPECT_TRUE(p.shop[1]);
       },
       {}},
      {"goods with the guid of another offer",
       [&](PlayerState& p) { army(p, 2, kPlain, "a"); },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g2", 2, 1)); },
       ErrorCode::Unknown,
       [](const PlayerState& p) { EXPECT_EQ(p.coins, 10u); },
       {}},
      {"anything after the end of the turn",
       [](PlayerState& p) { p.turn_ended = true; },
       [&](PlayerState& p) { return recruit_.Roll(p); },
       ErrorCode::Unknown,
       [](const PlayerState& p) { EXPECT_EQ(p.coins, 10u); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerState p = Fresh();
    if (c.setup) c.setup(p);
    // The action changes p in place and returns only the error and messages, so the checks below
    // read p itself.
    ActionResult result = c.act(p);
    EXPECT_EQ(result.error, c.error);
    if (c.error != ErrorCode::OK) {
      EXPECT_TRUE(result.out.empty());
    }
    if (c.check) c.check(p);
    // The comparison covers order as well as content: a roll, for instance, must list
    // S2C_SHOP_UPDATE ahead of C2S_CHESS_ROLL. Refused rows need no ids, as their reply is already
    // required to be empty.
    if (!c.ids.empty()) {
      EXPECT_EQ(Ids(result.out), c.ids);
    }
  }
}

// The actions are picked to be valid while the turn is open, so the ended turn is the only reason
// left to refuse them. One set of checks then serves all of them, by looking at everything that
// any of them could have changed.
TEST_F(RecruitTest, EveryActionIsRefusedOnceTheTurnHasEnded) {
  // Asks for "a" to move from slot 1 to the free slot 2, a move that would be accepted during the
  // turn.
  PetsFormation formation;
  (*formation.mutable_pets())["a"] = 2;
  PlayerPet sell;
  sell.mutable_pet()->set_guid("a");
  sell.mutable_pet()->set_slot(1);
  const std::vector<std::pair<std::string, std::function<ActionResult(PlayerState&)>>> actions = {
      {"buy", [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 3, 1)); }},
      {"buy onto the same kind", [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 1, 1)); }},
      {"sell", [&](PlayerState& p) { return recruit_.Sell(p, sell); }},
      {"roll", [&](PlayerState& p) { return recruit_.Roll(p); }},
      {"freeze", [&](PlayerState& p) { return recruit_.Freeze(p, Shop("s2", 0, 0)); }},
      {"goods", [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g1", 1, 1)); }},
      {"merge", [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 4, 1)); }},
      {"formation", [&](PlayerState& p) { return recruit_.Formation(p, formation, Protocol::C2S_CHESS_FORMATION); }},
  };
  for (const auto& [name, act] : actions) {
    SCOPED_TRACE(name);
    PlayerState p = Fresh();
    p.army[1] = MakePet(kPlain, "a");
    // The second pet of the same kind makes the merge of slot 1 into slot 4 possible.
    p.army[4] = MakePet(kPlain, "b");
    p.turn_ended = true;
    ActionResult result = act(p);
    // Any error will do here; the exact code for an ended turn is checked in the table above.
    EXPECT_NE(result.error, ErrorCode::OK);
    EXPECT_TRUE(result.out.empty());
    EXPECT_EQ(p.coins, 10u);
    // Both slots are filled only if neither the sale nor the merge took "a" away.
    ASSERT_TRUE(p.army[1] && p.army[4]);
    EXPECT_EQ(p.army[1]->guid, "a");
    // Buying onto the same kind would have left 1 experience here.
    EXPECT_EQ(p.army[1]->exp, 0u);
    // Slot 3 is where the first purchase would land, and slot 2 is where the formation would move
    // "a".
    EXPECT_FALSE(p.army[2] || p.army[3]);
    // A purchase would empty slot 1, a roll would change the guids and a freeze would mark s2, so
    // guid and frozen flag are compared slot by slot.
    for (uint32_t s = 1; s <= 5; ++s) {
      ASSERT_TRUE(p.shop[s]);
      EXPECT_EQ(p.shop[s]->pet.guid, "s" + std::to_string(s));
      EXPECT_FALSE(p.shop[s]->frozen);
    }
    EXPECT_TRUE(p.goods[1] && p.goods[2]);
  }
}

// Shows which maps are accepted: a slot outside 1 to 5, or one slot given to two army pets,
// refuses the whole map, while guids not in the army are skipped and pets left out are still
// placed.
TEST_F(RecruitTest, FormationMapsGoodAndBad) {
  struct Case {
    std::string name;
    // Guid to wanted slot, as the client would send it.
    std::map<std::string, uint32_t> map;
    std::map<std::string, uint32_t> after;  // empty: refused, nothing moves
  };
  // The rows start from a in 1, b in 2 and c in 4. With only a sent to 4, b keeps 2, and c, pushed
  // out of 4, takes the lowest free slot, which is 1 since a has left it. In the row with "s1",
  // slot 3 is not counted as taken twice, because the unknown guid is dropped.
  const std::vector<Case> cases = {
      {"swap and move", {{"a", 5}, {"b", 1}, {"c", 2}}, {{"a", 5}, {"b", 1}, {"c", 2}}},
      {"unchanged", {{"a", 1}, {"b", 2}, {"c", 4}}, {{"a", 1}, {"b", 2}, {"c", 4}}},
      {"one slot twice", {{"a", 1}, {"b", 1}, {"c", 2}}, {}},
      {"a pet left out keeps its place", {{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 2}, {"c", 4}}},
      {"a pet left out whose place is taken moves to the first free slot", {{"a", 4}}, {{"a", 4}, {"b", 2}, {"c", 1}}},
      // After a merge the client still names the pet merged away.
      {"a guid no longer in the army is ignored",
       {{"a", 1}, {"b", 2}, {"c", 4}, {"gone", 3}},
       {{"a", 1}, {"b", 2}, {"c", 4}}},
      {"a guid not mine is ignored", {{"a", 3}, {"b", 2}, {"s1", 3}}, {{"a", 3}, {"b", 2}, {"c", 4}}},
      {"slot 0", {{"a", 0}, {"b", 2}, {"c", 3}}, {}},
      {"slot 6", {{"a", 6}, {"b", 2}, {"c", 3}}, {}},
      {"empty", {}, {{"a", 1}, {"b", 2}, {"c", 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerState p = Fresh();
    p.army[1] = MakePet(kPlain, "a");
    p.army[2] = MakePet(kWall, "b");
    p.army[4] = MakePet(kCheerer, "c");
    PetsFormation f;
    for (const auto& [guid, slot] : c.map) (*f.mutable_pets())[guid] = slot;
    ActionResult result = recruit_.Formation(p, f, Protocol::C2S_CHESS_FORMATION);
    // Success is expected exactly when the row lists places afterwards, so a new accepted row must
    // never leave that list empty, even if nothing moves.
    EXPECT_EQ(result.error == ErrorCode::OK, !c.after.empty());
    // A refused map has to leave the starting places whole, so a half-applied change fails here
    // too.
    const std::map<std::string, uint32_t> want =
        c.after.empty() ? std::map<std::string, uint32_t>{{"a", 1}, {"b", 2}, {"c", 4}} : c.after;
    // Rebuilt from the army itself, so a pet that was lost or put in the wrong slot makes the maps
    // differ.
    std::map<std::string, uint32_t> got;
    for (uint32_t s = 1; s <= 5; ++s) {
      if (p.army[s]) got[p.army[s]->guid] = s;
    }
    EXPECT_EQ(got, want);
  }
}

// The client may send its old formation right after a merge, still naming the pet that was used
// up. Refusing it would block a normal sequence of moves.
TEST_F(RecruitTest, AMergeFollowedByTheFormationTheClientHadIsAccepted) {
  PlayerState p = Fresh();
  p.army[1] = MakePet(kPlain, "a");
  p.army[2] = MakePet(kPlain, "b");
  p.army[3] = MakePet(kWall, "c");
  Shopping merge;
  // Slot 2 keeps "b", while index 1 names "a", which is used up.
  merge.set_slot(2);
  merge.set_index(1);
  ASSERT_EQ(recruit_.Merge(p, merge).error, ErrorCode::OK);
  ASSERT_FALSE(p.army[1]);
  PetsFormation f;
  (*f.mutable_pets())["a"] = 1;
  (*f.mutable_pets())["b"] = 2;
  (*f.mutable_pets())["c"] = 3;
  EXPECT_EQ(recruit_.Formation(p, f, Protocol::C2S_CHESS_FORMATION).error, ErrorCode::OK);
  ASSERT_TRUE(p.army[2]);
  EXPECT_EQ(p.army[2]->guid, "b");
  ASSERT_TRUE(p.army[3]);
  EXPECT_EQ(p.army[3]->guid, "c");
  // The old entry for "a" must neither bring the pet back nor fill its slot.
  EXPECT_FALSE(p.army[1]);
}

// Sells a pet whose ability has two effects and reads the resulting skill commands, then uses
// goods that act on the whole shop. The two kinds of command name their targets differently, and
// both forms are checked as text in the arguments.
TEST_F(RecruitTest, SkillCommandsNameGuidsOnlyAndGoodsKeepTheWholeShop) {
  // A pet that raises the shop when sold, and one that raises the shop and its friends.
  auto data = std::make_shared<GameData>(*data_);
  // The new kind starts as a copy of an existing one in a private copy of the tables, so the
  // fixture's own tables stay unchanged for recruit_.
  PetKind shopper = data->pets.at(kPlain);
  shopper.id = 6;
  // Every level gets the same ability, so the result does not depend on the level of the pet sold.
  for (auto& [level, row] : shopper.levels) row.ability = Ability{2, 0, {{2, 1, 1}, {4, 1}}, {13, 4}};
  data->pets[6] = shopper;
  // A second rule object that knows the added kind. It shares the random generator and guid
  // counter with the fixture, and the "x" prefix keeps its guids apart from the "n" ones.
  Recruit recruit(*data, rng_, [this] { return "x" + std::to_string(++guids_); });
  PlayerState p = Fresh();
  p.army[1] = MakePet(kPlain, "a");
  // MakePet looks kinds up in the fixture's tables and not in the changed copy, so the pet is
  // built as a plain one and given its kind afterwards.
  Pet seller = MakePet(kPlain, "shopper");
  seller.kind = 6;
  p.army[2] = seller;
  PlayerPet sell;
  sell.mutable_pet()->set_guid("shopper");
  sell.mutable_pet()->set_slot(2);
  ActionResult sold = recruit.Sell(p, sell);
  ASSERT_EQ(sold.error, ErrorCode::OK);
  std::vector<std::string> skills;
  for (const auto& m : sold.out) {
    // The cast below holds only for messages with this id, so the others must be skipped first.
    if (m.id != Protocol::S2C_CHESS_CMD) continue;
    const auto& cmd = static_cast<const RecordCmd&>(*m.body);
    if (cmd.cmd() == "skill") skills.push_back(cmd.args());
  }
  // One command is expected for each of the two effects, and the indexing below needs both to be
  // there.
  ASSERT_EQ(skills.size(), 2u);
  // The goods command further down uses this key for the whole shop; a skill command must not
  // contain it.
  for (const auto& args : skills) EXPECT_EQ(args.find("-88"), std::string::npos) << args;
  EXPECT_NE(skills[0].find("\"targets\":{}"), std::string::npos) << "the shop effect names no pet: " << skills[0];
  // The second effect reaches the remaining friend, which is named by its guid.
  EXPECT_NE(skills[1].find("\"a\""), std::string::npos) << skills[1];

  // This goes through the fixture's recruit_ again. The sale left "a" in slot 1 and the goods
  // untouched, so the same state can be used further.
  ActionResult used = recruit_.UseGoods(p, Shop("g2", 1, 2));
  ASSERT_EQ(used.error, ErrorCode::OK);
  bool wholeShop = false;
  for (const auto& m : used.out) {
    if (m.id != Protocol::S2C_CHESS_CMD) continue;
    const auto& cmd = static_cast<const RecordCmd&>(*m.body);
    // The quotes are part of the search, so the key must stand as a complete string and not as
    // part of another value.
    if (cmd.cmd() == "goods") wholeShop = cmd.args().find("\"-88\"") != std::string::npos;
  }
  EXPECT_TRUE(wholeShop);
}

// Covers what a new round keeps, resets and draws again, then the tier limit, which depends on the
// round number alone.
TEST_F(RecruitTest, FrozenOffersSurviveTheNextRoundAndTiersOpenByRound) {
  PlayerState p = Fresh();
  p.shop[2]->frozen = true;
  p.goods[1]->frozen = true;
  p.army[1] = MakePet(kPlain, "a");
  p.army[1]->tmp_atk = 4;
  recruit_.StartRound(p, 2);
  // Fresh already gives 10 coins, so this shows that the round sets the amount: adding to what was
  // left would give 20.
  EXPECT_EQ(p.coins, 10u);
  EXPECT_EQ(p.shop[2]->pet.guid, "s2");
  EXPECT_EQ(p.goods[1]->pet.guid, "g1");
  EXPECT_NE(p.shop[1]->pet.guid, "s1");
  EXPECT_EQ(p.army[1]->tmp_atk, 0) << "temporary gains end with the battle";

  // The tier rises every second round and stops at 6: round 9 gives 5, round 11 gives 6, and round
  // 30 still gives 6. Both rounds of each pair up to round 10 are listed, to catch a step that
  // comes one round early or late.
  const std::vector<std::pair<uint32_t, int32_t>> tiers = {{1, 1}, {2, 1}, {3, 2}, {4, 2},  {5, 3},  {6, 3},
                                                           {7, 4}, {8, 4}, {9, 5}, {10, 5}, {11, 6}, {30, 6}};
  for (auto [round, tier] : tiers) {
    EXPECT_EQ(Recruit::TierForRound(round), tier) << round;
  }
}

}  // namespace
}  // namespace pawarena::server::game
