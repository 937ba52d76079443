/*
 * Checks the recruit policy against hand-made views, with many seeds because most of its branches
 * are drawn by chance. Invalid restates the rules of the page independently of the policy and
 * returns a reason, or an empty string for a possible move. The remaining tests pin down where
 * purchases go, the price and slot limits, the bound on a turn and the repeatability of a seed.
 */
#include "client/bot/recruit_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace bot {
namespace {

using K = RecruitAction::Kind;

// Whether a person could make this move on a page that shows `view`.
std::string Invalid(const RecruitView& v, const RecruitAction& a) {
  // Generic, since army, shop and food are all maps keyed by slot.
  auto has = [](const auto& row, std::uint32_t slot) { return row.count(slot) > 0; };
  switch (a.kind) {
    case K::Buy:
      if (!has(v.shop, a.from)) return "buys from an empty shop slot";
      if (a.to < 1 || a.to > 5) return "buys into no army slot";
      // Both slots are known to be filled at this point, so at() does not throw.
      if (has(v.army, a.to) && v.army.at(a.to) != v.shop.at(a.from)) return "buys onto a pet of another kind";
      return "";
    case K::UseGoods:
      if (!has(v.food, a.from)) return "uses goods from an empty goods slot";
      if (!has(v.army, a.to)) return "feeds an empty army slot";
      return "";
    case K::Merge:
      if (a.from == a.to) return "merges a pet with itself";
      if (!has(v.army, a.from) || !has(v.army, a.to)) return "merges with an empty slot";
      if (v.army.at(a.from) != v.army.at(a.to)) return "merges two kinds";
      return "";
    case K::Sell:
      // Tested before the slot itself, because with an offer held even a filled slot is the wrong
      // thing to tap.
      if (v.offerHeld) return "taps an army pet to sell while an offer is held, which buys the offer";
      return has(v.army, a.from) ? "" : "sells an empty slot";
    case K::Freeze:
      return has(v.shop, a.from) ? "" : "freezes an empty shop slot";
    case K::Roll:
      return v.coins >= 1 ? "" : "rolls without a coin";
    case K::EndTurn:
      return "";
  }
  return "unknown action";
}

// One page, the number of actions already taken in the turn, and whether ending it is the only
// answer allowed.
struct Case {
  const char* name;
  RecruitView view;
  int actionsThisTurn;
  bool onlyEndTurn;  // whatever the seed, the turn ends
};

// Each view lists coins, army, shop and food, the rows as pairs of slot and kind; the last case
// also sets offerHeld.
const Case kCases[] = {
    {"no coins", {0, {{1, 7}}, {{1, 8}, {2, 9}}, {{1, 50}}}, 0, true},
    {"the turn's actions are used up", {10, {}, {{1, 8}}, {}}, RecruitPolicy::kMaxActionsPerTurn, true},
    {"an empty army and a full shop",
     {10, {}, {{1, 8}, {2, 9}, {3, 8}, {4, 11}, {5, 12}}, {{1, 50}, {2, 51}}},
     0,
     false},
    {"a full army of other kinds than the shop's",
     {10, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {{1, 8}, {2, 9}}, {{2, 50}}},
     0,
     false},
    {"a full army with a pair and an offer of the same kind",
     {10, {{1, 7}, {2, 2}, {3, 7}, {4, 4}, {5, 5}}, {{3, 2}}, {}},
     0,
     false},
    {"goods only in slot 2, one pet in slot 4", {10, {{4, 6}}, {}, {{2, 50}}}, 0, false},
    {"a single coin and an empty shop", {1, {{2, 6}}, {}, {}}, 0, false},
    {"nothing on the page at all", {10, {}, {}, {}}, 0, false},
    {"only the fifth army slot free", {10, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{1, 8}, {2, 9}}, {}}, 0, false},
    {"a full army while the offer it froze is still held",
     {1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {{1, 8}, {2, 9}}, {}, true},
     0,
     false},
};

TEST(RecruitPolicyTest, EveryMoveIsOneAPersonCouldMakeOnThatPage) {
  for (const auto& c : kCases) {
    // The rarest move is drawn with a chance of 10 in 100, so a single seed could easily miss it.
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
      RecruitPolicy policy(seed);
      const RecruitAction a = policy.Next(c.view, c.actionsThisTurn);
      EXPECT_EQ(Invalid(c.view, a), "") << c.name << ", seed " << seed;
      if (c.onlyEndTurn) {
        EXPECT_EQ(a.kind, K::EndTurn) << c.name << ", seed " << seed;
      }
    }
  }
}

TEST(RecruitPolicyTest, WithCoinsAndRoomItBuysAndPrefersAPetOfAKindItHas) {
  // Kind 7 sits in army slot 2 and shop slot 4. There is no pair to merge and no food, so no dice
  // are rolled before the purchase and all 100 seeds must buy from 4 into 2, past the kind 8
  // offered first.
  const RecruitView view{10, {{2, 7}}, {{1, 8}, {4, 7}}, {}};
  int buys = 0, intoTheSameKind = 0;
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    RecruitPolicy policy(seed);
    const RecruitAction a = policy.Next(view, 0);
    if (a.kind != K::Buy) continue;
    ++buys;
    if (a.from == 4 && a.to == 2) ++intoTheSameKind;
  }
  EXPECT_EQ(buys, 100);
  EXPECT_EQ(intoTheSameKind, 100);
}

// Covers the edges: slot 5 must be found as the last free one, and 3 coins must buy while 2 must
// not. No case has food or a pair, so whether a purchase happens never depends on the seed. With a
// match in slot 5, the purchase goes there although slots 1 to 4 are free.
TEST(RecruitPolicyTest, TheFifthArmySlotAndTheCheapestPriceAreStillUsed) {
  struct BuyCase {
    const char* name;
    RecruitView view;
    bool buys;
    std::uint32_t into;  // the army slot a purchase goes to
  };
  const BuyCase cases[] = {
      {"four pets, slot 5 free", {10, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{1, 8}}, {}}, true, 5},
      {"five pets of other kinds", {10, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {{1, 8}}, {}}, false, 0},
      {"a pet of the offer's kind in slot 5", {10, {{5, 8}}, {{2, 8}}, {}}, true, 5},
      {"exactly the cheapest price", {RecruitPolicy::cheapest, {{1, 1}}, {{1, 8}}, {}}, true, 2},
      {"one coin short of it", {RecruitPolicy::cheapest - 1, {{1, 1}}, {{1, 8}}, {}}, false, 0},
  };
  for (const auto& c : cases) {
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
      RecruitPolicy policy(seed);
      const RecruitAction a = policy.Next(c.view, 0);
      EXPECT_EQ(a.kind == K::Buy, c.buys) << c.name << ", seed " << seed;
      if (c.buys) {
        EXPECT_EQ(a.to, c.into) << c.name << ", seed " << seed;
      }
    }
  }
}

TEST(RecruitPolicyTest, AGameOfTurnsAlwaysEnds) {
  // A page that never changes (every request refused): each turn still ends within the bound.
  const RecruitView view{10, {{1, 7}, {2, 7}}, {{1, 8}}, {{1, 50}}};
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    RecruitPolicy policy(seed);
    // Counts the moves before the end of the turn and is passed in as the actions taken. At 12 the
    // policy has to end the turn, so n cannot pass the bound, even with a pair and food that
    // invite a move each time.
    int n = 0;
    while (policy.Next(view, n).kind != K::EndTurn) ++n;
    EXPECT_LE(n, RecruitPolicy::kMaxActionsPerTurn) << "seed " << seed;
  }
}

TEST(RecruitPolicyTest, TheSameSeedPlaysTheSameMoves) {
  const RecruitView view{10, {{1, 7}, {3, 2}}, {{1, 8}, {2, 7}, {5, 3}}, {{1, 50}}};
  // Two policies step side by side through a whole turn's worth of calls. Each call may draw from
  // the generator, so a difference in one move's draws could show up in a later move, which
  // comparing only the first would miss.
  RecruitPolicy a(42), b(42);
  for (int n = 0; n < RecruitPolicy::kMaxActionsPerTurn; ++n) {
    const auto x = a.Next(view, n), y = b.Next(view, n);
    EXPECT_EQ(static_cast<int>(x.kind), static_cast<int>(y.kind));
    EXPECT_EQ(x.from, y.from);
    EXPECT_EQ(x.to, y.to);
  }
}

}  // namespace
}  // namespace bot
