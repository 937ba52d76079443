/*
 * Checks the two rules both phases share: whose events an ability answers, and which friends an
 * effect entry reaches. Each is driven by a table of cases, with the random picks tested by their
 * properties instead of exact results.
 */
#include "server/game/ability_match.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace pawarena::server::game {
namespace {

// AnswersEvent reads just the trigger and trigby; the single effect is there to make the ability
// complete.
Ability Answering(Trigger trigger, Trigby trigby) {
  Ability a;
  a.trigger = static_cast<int32_t>(trigger);
  a.trigby = static_cast<int32_t>(trigby);
  a.effects = {{static_cast<int32_t>(EffectKind::Attack), 1}};
  return a;
}

TEST(AbilityMatchTest, WhoseEventAnAbilityAnswers) {
  struct Case {
    std::string name;
    Trigby trigby;
    EventSubject subject;
    std::set<uint32_t> occupied;
    bool answers;
  };
  // The subject's values are self, friendly, hostile, the owner's slot and the subject's slot. The
  // set after them holds the slots taken by living friends, which matters only to FriendAhead:
  // from slot 4 a friend in slot 1 is ahead while 2 and 3 are free, but not once 2 is taken.
  const std::vector<Case> cases = {
      {"own event", Trigby::Self, {true, true, false, 3, 3}, {}, true},
      {"a friend's event is not its own", Trigby::Self, {false, true, false, 3, 2}, {}, false},
      {"any friend", Trigby::AnyFriend, {false, true, false, 3, 5}, {}, true},
      {"its own event is no friend's", Trigby::AnyFriend, {true, true, false, 3, 3}, {}, false},
      {"an enemy is no friend", Trigby::AnyFriend, {false, false, true, 3, 1}, {}, false},
      {"any enemy", Trigby::AnyEnemy, {false, false, true, 3, 1}, {}, true},
      {"no enemy", Trigby::AnyEnemy, {false, true, false, 3, 1}, {}, false},
      {"the friend right ahead", Trigby::FriendAhead, {false, true, false, 3, 2}, {}, true},
      {"the friend ahead past empty slots", Trigby::FriendAhead, {false, true, false, 4, 1}, {}, true},
      {"a pet stands between", Trigby::FriendAhead, {false, true, false, 4, 1}, {2}, false},
      {"a friend behind is not ahead", Trigby::FriendAhead, {false, true, false, 2, 4}, {}, false},
      {"an enemy ahead is no friend", Trigby::FriendAhead, {false, false, true, 3, 2}, {}, false},
  };
  for (const auto& c : cases) {
    const Ability a = Answering(Trigger::Hurt, c.trigby);
    const auto occupied = [&](uint32_t slot) { return c.occupied.count(slot) > 0; };
    EXPECT_EQ(AnswersEvent(a, Trigger::Hurt, c.subject, occupied), c.answers) << c.name;
    // The same subject with another trigger has to fail in every case, whatever the trigby says.
    EXPECT_FALSE(AnswersEvent(a, Trigger::Faint, c.subject, occupied)) << c.name << ": another trigger";
  }
}

TEST(AbilityMatchTest, WhomAnEffectEntryReaches) {
  // Owner 30 in slot 3; friends 10, 20, 40, 50 in slots 1, 2, 4, 5; the subject is 20.
  Side side;
  side.owner = 30;
  side.owner_slot = 3;
  side.friends = {{10, 1}, {20, 2}, {40, 4}, {50, 5}};
  side.subject = 20;
  struct Case {
    TargetKind kind;
    std::vector<int> targets;
  };
  // The order of the ids counts, since whole vectors are compared: WholeArmy has to put 30 between
  // 20 and 40. The last three kinds give nothing here because each phase answers them itself.
  const std::vector<Case> cases = {
      {TargetKind::Self, {30}},         {TargetKind::FriendAhead, {20}},
      {TargetKind::FriendBehind, {40}}, {TargetKind::OtherFriends, {10, 20, 40, 50}},
      {TargetKind::Subject, {20}},      {TargetKind::WholeArmy, {10, 20, 30, 40, 50}},
      {TargetKind::FrontEnemy, {}},     {TargetKind::Damager, {}},
      {TargetKind::Shop, {}},
  };
  std::mt19937_64 rng(1);
  for (const auto& c : cases) {
    EXPECT_EQ(FriendTargets(c.kind, side, rng), c.targets) << static_cast<int>(c.kind);
  }
  // With the owner fainted, the whole army is just its living friends.
  Side fainted = side;
  fainted.owner_alive = false;
  EXPECT_EQ(FriendTargets(TargetKind::WholeArmy, fainted, rng), (std::vector<int>{10, 20, 40, 50}));

  // Random picks: distinct friends, never the owner, as many as asked while there are some.
  for (int trial = 0; trial < 50; ++trial) {
    const auto two = FriendTargets(TargetKind::TwoRandomFriends, side, rng);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two[0], two[1]);
    for (int t : two) EXPECT_NE(t, 30);
  }
  // Without friends a random pick returns empty instead of drawing from an empty pool, and the
  // whole army is the owner alone.
  Side alone;
  alone.owner = 7;
  alone.owner_slot = 1;
  EXPECT_TRUE(FriendTargets(TargetKind::ThreeRandomFriends, alone, rng).empty());
  EXPECT_EQ(FriendTargets(TargetKind::WholeArmy, alone, rng), std::vector<int>{7});
}

}  // namespace
}  // namespace pawarena::server::game
