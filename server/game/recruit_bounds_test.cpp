/*
 * Checks the edges of the recruit actions Buy, Roll, UseGoods and Merge: slot ranges, prices, the
 * level limit and the stat cap. One table holds the cases, and the loop after it runs them against
 * the fixture's shared recruit_, starting from a new player state each time. A case changes that
 * state in setup, performs one action in act, then compares the error code and, where a check is
 * given, the state left behind. A refused action must also send no messages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/game/ability_rules.h"
#include "server/game/recruit_test_support.h"

namespace pawarena::server::game {
namespace {

// Each range at its last valid value and one past it, and each check with a case that only it
// refuses.
TEST_F(RecruitTest, EachRangeHoldsAtItsLastValueAndRefusesOnePast) {
  struct Case {
    std::string name;
    // Null where the state from Fresh already fits the case. The loop tests for that first, since
    // calling an empty std::function throws.
    std::function<void(PlayerState&)> setup;
    std::function<ActionResult(PlayerState&)> act;
    ErrorCode error;
    std::function<void(const PlayerState&)> check;
  };
  // Writes the slot directly, without going through the rules under test or charging coins, so a
  // case starts with just the pets it needs.
  auto army = [this](PlayerState& p, uint32_t slot, uint32_t kind, const std::string& guid) {
    p.army[slot] = MakePet(kind, guid);
  };
  const std::vector<Case> cases = {
      {"buy into the last army slot", nullptr, [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 5, 1)); },
       ErrorCode::OK, [](const PlayerState& p) { EXPECT_EQ(p.army[5]->guid, "s1"); }},
      {"buy into army slot 0", nullptr, [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 0, 1)); },
       ErrorCode::Unknown, nullptr},
      {"buy from the last shop slot", nullptr, [&](PlayerState& p) { return recruit_.Buy(p, Shop("s5", 1, 5)); },
       ErrorCode::OK, [](const PlayerState& p) { EXPECT_EQ(p.army[1]->guid, "s5"); }},
      {"buy from shop slot 6", nullptr, [&](PlayerState& p) { return recruit_.Buy(p, Shop("s5", 1, 6)); },
       ErrorCode::Unknown, nullptr},
      {"buy from shop slot 0", nullptr, [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 1, 0)); },
       ErrorCode::Unknown, nullptr},
      {"buy with exactly the price", [](PlayerState& p) { p.coins = 3; },
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 1, 1)); }, ErrorCode::OK,
       [](const PlayerState& p) { EXPECT_EQ(p.coins, 0u); }},
      {"buy one coin short", [](PlayerState& p) { p.coins = 2; },
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 1, 1)); }, ErrorCode::NotEnoughCoin, nullptr},
      {"roll with the last coin", [](PlayerState& p) { p.coins = 1; }, [&](PlayerState& p) { return recruit_.Roll(p); },
       ErrorCode::OK, [](const PlayerState& p) { EXPECT_EQ(p.coins, 0u); }},
      {"a free roll without coins",
       [](PlayerState& p) {
         // With no coins, the roll can only be paid for by the free roll, which must drop from 1
         // to 0.
         p.coins = 0;
         p.free_rolls = 1;
       },
       [&](PlayerState& p) { return recruit_.Roll(p); }, ErrorCode::OK,
       [](const PlayerState& p) { EXPECT_EQ(p.free_rolls, 0u); }},
      {"goods from the last goods slot onto the last army slot", [&](PlayerState& p) { army(p, 5, kPlain, "a"); },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g2", 5, 2)); }, ErrorCode::OK, nullptr},
      {"goods from goods slot 3", [&](PlayerState& p) { army(p, 1, kPlain, "a"); },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g2", 1, 3)); }, ErrorCode::Unknown, nullptr},
      {"goods onto army slot 6", [&](PlayerState& p) { army(p, 5, kPlain, "a"); },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g1", 6, 1)); }, ErrorCode::Unknown, nullptr},
      {"goods with exactly the price",
       [&](PlayerState& p) {
         // The price is 3, so 3 coins go to exactly 0.
         army(p, 1, kPlain, "a");
         p.coins = 3;
       },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g1", 1, 1)); }, ErrorCode::OK,
       [](const PlayerState& p) { EXPECT_EQ(p.coins, 0u); }},
      {"goods one coin short",
       [&](PlayerState& p) {
         // The target pet is in place and the guid matches its goods slot, so the 2 coins against
         // a price of 3 are the one ground for refusal.
         army(p, 1, kPlain, "a");
         p.coins = 2;
       },
       [&](PlayerState& p) { return recruit_.UseGoods(p, Shop("g1", 1, 1)); }, ErrorCode::NotEnoughCoin, nullptr},
      {"merge from the last army slot",
       [&](PlayerState& p) {
         // Slot 1 keeps its pet and index 5 names the pet used up, so the last army slot is read
         // as the source and must end empty.
         army(p, 1, kPlain, "a");
         army(p, 5, kPlain, "b");
       },
       [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 1, 5)); }, ErrorCode::OK,
       [](const PlayerState& p) { EXPECT_FALSE(p.army[5]); }},
      {"merge onto army slot 6", [&](PlayerState& p) { army(p, 5, kPlain, "b"); },
       [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 6, 5)); }, ErrorCode::Unknown, nullptr},
      // Only both at the top level are refused: one below still brings its experience.
      {"merge a lower pet onto one at the top level",
       [&](PlayerState& p) {
         army(p, 1, kPlain, "a");
         army(p, 2, kPlain, "b");
         p.army[2]->level = kMaxLevel;
       },
       [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 2, 1)); }, ErrorCode::OK,
       [](const PlayerState& p) { EXPECT_FALSE(p.army[1]); }},
      {"merge a top-level pet onto a lower one",
       [&](PlayerState& p) {
         army(p, 1, kPlain, "a");
         army(p, 2, kPlain, "b");
         // The levels are the reverse of the case above: here the pet used up is the one at the
         // top level, and it disappears all the same.
         p.army[1]->level = kMaxLevel;
       },
       [&](PlayerState& p) { return recruit_.Merge(p, Shop("", 2, 1)); }, ErrorCode::OK,
       [](const PlayerState& p) { EXPECT_FALSE(p.army[1]); }},
      // Experience adds attack and health up to the cap and no further.
      {"experience one below the cap",
       [&](PlayerState& p) {
         // Offer s1 is of the same kind, so buying it onto slot 1 gives one experience, worth 1
         // attack and 1 health: kStatCap - 1 rises to exactly kStatCap.
         army(p, 1, kPlain, "a");
         p.army[1]->atk = kStatCap - 1;
         p.army[1]->health = kStatCap - 1;
       },
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 1, 1)); }, ErrorCode::OK,
       [](const PlayerState& p) {
         EXPECT_EQ(p.army[1]->atk, kStatCap);
         EXPECT_EQ(p.army[1]->health, kStatCap);
       }},
      {"experience at the cap",
       [&](PlayerState& p) {
         army(p, 1, kPlain, "a");
         // The purchase still succeeds; only the gain is dropped, so both values stay at kStatCap
         // instead of reaching kStatCap + 1.
         p.army[1]->atk = kStatCap;
         p.army[1]->health = kStatCap;
       },
       [&](PlayerState& p) { return recruit_.Buy(p, Shop("s1", 1, 1)); }, ErrorCode::OK,
       [](const PlayerState& p) {
         EXPECT_EQ(p.army[1]->atk, kStatCap);
         EXPECT_EQ(p.army[1]->health, kStatCap);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state keeps coins and pets from leaking into the next case. The random generator and
    // guid counter do carry on, so a check must not rely on the exact new guids a roll hands out.
    PlayerState p = Fresh();
    if (c.setup) c.setup(p);
    const ActionResult result = c.act(p);
    EXPECT_EQ(result.error, c.error);
    if (c.error != ErrorCode::OK) {
      EXPECT_TRUE(result.out.empty());
    }
    if (c.check) c.check(p);
  }
}

}  // namespace
}  // namespace pawarena::server::game
