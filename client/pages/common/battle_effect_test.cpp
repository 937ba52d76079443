/*
 * Checks effect entries from lookup to the view: which handler Get returns, what each kind changes
 * on a slot, and what happens when a target or entry is missing. Most checks go through Play,
 * which looks up the handlers and runs them in order on a real slot view. The last test calls the
 * handlers directly, because it needs null entries and reads the log.
 */
#include "client/pages/common/battle_effect.h"

#include <gtest/gtest.h>

#include "client/pages/common/battle_skill.h"
#include "client/pages/common/slot_test_support.h"

namespace common {
namespace {

using testing::MakePet;
using Fn = void (*)(SlotBase*, const EffectEntry*, SlotBase*);

class BattleEffectTest : public testing::SlotFixture {
 protected:
  // Runs entries by index: handler e gets entry e, which works only because Get returns exactly
  // one handler per entry. The size is asserted first for that reason.
  void Play(const std::vector<EffectEntry>& effs, SlotBase* target, SlotBase* source) {
    auto handlers = BattleEffect::Instance().Get(effs);
    ASSERT_EQ(handlers.size(), effs.size());
    for (std::size_t e = 0; e < handlers.size(); ++e) handlers[e](target, &effs[e], source);
  }
};

TEST_F(BattleEffectTest, GetKeepsTheOrderOfTheEntries) {
  auto handlers = BattleEffect::Instance().Get({{4, 2}, {13, 1}, {99, 1}, {}});
  ASSERT_EQ(handlers.size(), 4u);
  // target<Fn>() is null unless the std::function holds a plain function pointer of exactly this
  // type, so this guards the dereference below.
  ASSERT_NE(handlers[0].target<Fn>(), nullptr);
  EXPECT_EQ(*handlers[0].target<Fn>(), &BattleEffect::Attack);
  EXPECT_EQ(*handlers[1].target<Fn>(), &BattleEffect::Damage);
  EXPECT_TRUE(handlers[2]) << "an unknown kind keeps its place with a handler that does nothing";
  EXPECT_TRUE(handlers[3]);
  // The count also shows that looking up the unknown kind 99 added no key to the table.
  EXPECT_EQ(BattleEffect::Instance().funcs.size(), 13u);
}

// Each case starts at attack 5 and health 5 and states the numbers shown afterwards and whether
// the gain or loss marker is up. {4, 3} gives attack 5 + 3 = 8 with the gain marker; {5, -2} gives
// health 3 with no marker. Damage {13, 1} raises the loss marker but leaves health at 5.
TEST_F(BattleEffectTest, EntriesShowWhatTheirKindSays) {
  struct Case {
    const char* what;
    EffectEntry entry;
    std::int32_t wantAtk, wantHealth;
    bool gain, loss;
  };
  const Case cases[] = {
      {"attack", {4, 3}, 8, 5, true, false},
      {"health down flies nothing", {5, -2}, 5, 3, false, false},
      {"temporary attack", {10, 1}, 6, 5, true, false},
      {"temporary health", {11, 2}, 5, 7, true, false},
      {"damage", {13, 1}, 5, 5, false, true},
      {"coin", {1, 5}, 5, 5, false, false},
      {"too short", {4}, 5, 5, false, false},
      {"attack multiplier", {12, 9005, 2}, 13, 5, false, false},
      {"skill 9006 flies the loss marker", {12, 9006}, 5, 5, false, true},
      {"unknown skill", {12, 9999}, 5, 5, false, false},
      {"skill without id", {12}, 5, 5, false, false},
  };
  auto source = MakePet("s", 1002, 4, 4);
  for (const auto& c : cases) {
    // The target is built anew for each case, so no number or marker carries over from the one
    // before.
    auto pet = MakePet("t", 1001, 5, 5);
    auto target = MakeSlot(1, {0, 0, 100}, &pet);
    auto from = MakeSlot(2, {3, 0, 100}, &source);
    Play({c.entry}, target.get(), from.get());
    EXPECT_EQ(target->ShownAttack(), c.wantAtk) << c.what;
    EXPECT_EQ(target->ShownHealth(), c.wantHealth) << c.what;
    EXPECT_EQ(target->item_add->activeSelf(), c.gain) << c.what;
    EXPECT_EQ(target->item_cut->activeSelf(), c.loss) << c.what;
  }
}

TEST_F(BattleEffectTest, SkillsReachTheViewsOwnOperations) {
  auto pet = MakePet("t", 1001, 5, 5);
  auto target = MakeSlot(1, {0, 0, 100}, &pet);
  // The source may be null here, since skill 9008 uses only the target.
  Play({{12, 9008}}, target.get(), nullptr);
  EXPECT_EQ(target->faints, 1) << "the target's own faint";
  // Skill 10004 and effect kind 6 both end in SkillShield.
  Play({{12, 10004}, {6, 0}}, target.get(), nullptr);
  EXPECT_TRUE(target->effect_shield->activeSelf());
  // None of these ids has an effect of its own, yet Get finds them; only ids past the end of a
  // range, 9016 and 10008, give null.
  for (std::int32_t id : {9002, 9007, 9010, 9015, 10001, 10007})
    EXPECT_NE(BattleSkill::Instance().Get(id), nullptr) << id;
  EXPECT_EQ(BattleSkill::Instance().Get(9016), nullptr);
  EXPECT_EQ(BattleSkill::Instance().Get(10008), nullptr);
}

TEST_F(BattleEffectTest, MissingTargetsAndEntriesAreLogged) {
  const EffectEntry attack{4, 1};
  const EffectEntry empty{};
  // The entry is valid, so the missing target is the only reason for a log line.
  BattleEffect::Attack(nullptr, &attack, nullptr);
  BattleEffect::Health(nullptr, &attack, nullptr);
  BattleEffect::TmpAtk(nullptr, &attack, nullptr);
  BattleEffect::TmpHealth(nullptr, &attack, nullptr);
  for (const char* line : {"Attack::cant find target---", "Health::cant find target---", "TmpAtk::cant find target---",
                           "TmpHealth::cant find target---"}) {
    EXPECT_TRUE(log->Contains(line)) << line;
  }
  // The null entry has to be tried before the empty one: once the empty entry has logged its line,
  // the absence check could no longer hold.
  BattleEffect::Skill(nullptr, nullptr, nullptr);
  EXPECT_FALSE(log->Contains("skill ?????"));
  BattleEffect::Skill(nullptr, &empty, nullptr);
  EXPECT_TRUE(log->Contains("skill ?????"));
  // Both have to return quietly without a target; reaching the end of the test is the check.
  BattleEffect::Damage(nullptr, &attack, nullptr);
  BattleEffect::Shield(nullptr, &attack, nullptr);
}

}  // namespace
}  // namespace common
