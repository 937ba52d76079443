/*
 * Checks the round rules against a table of expected values and pins the numbers at the ends of
 * the effect and skill lists.
 */
#include "wire/game_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace wire {
namespace {

// One row of expectations: {7, 3, 4, 4} says that a defeat in round 7 costs 3, the shop is at tier
// 4, and that tier opens in this very round.
struct RoundCase {
  std::uint32_t round;
  std::uint32_t defeat_cost;
  std::int32_t tier;
  std::int32_t opened;
};

// Each step of every rule at its last round and the first round past it.
const std::vector<RoundCase> kRounds = {
    {0, 1, 1, 0},  {1, 1, 1, 0},  {2, 1, 1, 0},  {3, 2, 2, 2},  {4, 2, 2, 0},
    {5, 3, 3, 3},  {6, 3, 3, 0},  {7, 3, 4, 4},  {8, 3, 4, 0},  {9, 3, 5, 5},
    {10, 3, 5, 0}, {11, 3, 6, 6}, {12, 3, 6, 0}, {30, 3, 6, 0}, {4000000000u, 3, 6, 0},
};

TEST(GameRulesTest, DefeatCostTiersAndOpeningsStepAtTheirRounds) {
  for (const auto& c : kRounds) {
    EXPECT_EQ(DefeatCost(c.round), c.defeat_cost) << "round " << c.round;
    EXPECT_EQ(TierForRound(c.round), c.tier) << "round " << c.round;
    // Round 0 covers the unsigned subtraction, and 4000000000 lies above the signed 32-bit range,
    // so a signed comparison would show up here.
    EXPECT_EQ(TierOpenedBy(c.round), c.opened) << "round " << c.round;
  }
}

TEST(GameRulesTest, EffectKindsRunOneToThirteenWithTheSkillAtTwelve) {
  EXPECT_EQ(static_cast<std::int32_t>(EffectKind::Coin), kFirstEffectKind);
  EXPECT_EQ(static_cast<std::int32_t>(EffectKind::Damage), kLastEffectKind);
  EXPECT_EQ(static_cast<std::int32_t>(EffectKind::Skill), 12);
  EXPECT_EQ(static_cast<std::int32_t>(SkillId::Summon), 9001);
  EXPECT_EQ(static_cast<std::int32_t>(SkillId::GoodsDiscount), 10007);
}

}  // namespace
}  // namespace wire
