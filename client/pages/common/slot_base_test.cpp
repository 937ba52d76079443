/*
 * Drives a slot view, alone or with a source view, through the operations of SlotBase on the real
 * template and checks the shown numbers, texts, active flags and positions. Each test gets its
 * views from MakeSlot, which places and fills them, calls an operation, and steps frames with
 * Tweens where the outcome is animated. Shown numbers change within the call itself, while
 * markers, tints and copies need those frames to finish, so several checks run both before and
 * after the stepping.
 */
#include "client/pages/common/slot_base.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/pages/common/slot_test_support.h"
#include "client/ui/extension_methods.h"
#include "engine/tween/tweens.h"

namespace common {
namespace {

using testing::MakePet;
using testing::SlotFixture;

class SlotBaseTest : public SlotFixture {};

TEST_F(SlotBaseTest, FindsTheSharedWidgetsOfTheTemplate) {
  auto pet = MakePet("a", 1001, 2, 3);
  auto slot = MakeSlot(1, {1, 2, 100}, &pet);
  // The pointers are held as void* so that objects, texts and images pass through one loop. A null
  // means the lookup of that widget failed or, for the last two, that the marker was not added.
  for (void* part : std::initializer_list<void*>{
           slot->item_hover, slot->item_select, slot->txt_attack, slot->txt_health, slot->txt_tmp, slot->fix_hat,
           slot->img_icon, slot->img_hat, slot->img_buff, slot->item_exp, slot->img_exp, slot->img_lv, slot->effect_cut,
           slot->effect_cut_img, slot->item_add, slot->item_cut}) {
    EXPECT_NE(part, nullptr);
  }
  EXPECT_EQ(slot->effect_shield, slot->effect_cut) << "one flash serves both";
  EXPECT_FALSE(slot->item_add->activeSelf());
  EXPECT_FALSE(slot->item_cut->activeSelf());
  EXPECT_EQ(slot->goRoot->transform().position(), (engine::Vector3{1, 2, 100}));
  EXPECT_EQ(slot->txt_attack->text(), "2");
}

TEST_F(SlotBaseTest, SkillOperationsKeepAttackAndHealthWithinBounds) {
  // The operation is a member pointer, so one table covers all five single-number skills. `flies`
  // is separate from the wanted numbers because the two do not go together: lowering attack
  // changes a number without a flight, and damage flies without changing one.
  struct Case {
    const char* what;
    void (SlotBase::*op)(SlotBase*, std::int32_t, SlotBase*);
    std::uint32_t atk, health;
    std::int32_t num;
    std::int32_t wantAtk, wantHealth;
    bool flies;
  };
  // The bounds at work: 2 - 5 = -3 is shown as 0, 45 + 10 = 55 as 50, and 48 + 9 = 57 as 50.
  const Case cases[] = {
      {"attack down stops at 0", &SlotBase::SkillAttack, 2, 5, -5, 0, 5, false},
      {"attack up stops at 50", &SlotBase::SkillAttack, 45, 5, 10, 50, 5, true},
      {"temporary attack the same", &SlotBase::SkillTmpAtk, 45, 5, 10, 50, 5, true},
      {"health 0 changes nothing", &SlotBase::SkillHealth, 3, 7, 0, 3, 7, false},
      {"health down", &SlotBase::SkillHealth, 3, 7, -2, 3, 5, false},
      {"temporary health stops at 50", &SlotBase::SkillTmpHealth, 3, 48, 9, 3, 50, true},
      {"damage shows no number", &SlotBase::SkillDamage, 3, 7, 4, 3, 7, true},
  };
  auto source = MakePet("s", 1002, 4, 4);
  for (const auto& c : cases) {
    // Views are made anew for each case, so neither a changed number nor a marker still in flight
    // carries over to the next one.
    auto pet = MakePet("t", 1001, c.atk, c.health);
    auto target = MakeSlot(1, {0, 0, 100}, &pet);
    auto from = MakeSlot(2, {3, 0, 100}, &source);
    ((*target).*c.op)(target.get(), c.num, from.get());
    EXPECT_EQ(target->ShownAttack(), c.wantAtk) << c.what;
    EXPECT_EQ(target->ShownHealth(), c.wantHealth) << c.what;
    EXPECT_EQ(target->txt_attack->text(), std::to_string(c.wantAtk)) << c.what;
    EXPECT_EQ(target->txt_health->text(), std::to_string(c.wantHealth)) << c.what;
    // Read before any frame runs, because a marker hides itself once its flight ends. Either
    // marker counts, as gains and damage use different ones.
    const bool flying = target->item_add->activeSelf() || target->item_cut->activeSelf();
    EXPECT_EQ(flying, c.flies) << c.what;
    EXPECT_EQ(target->pet->atk(), c.atk) << c.what << ": the permanent values stay";
  }
}

TEST_F(SlotBaseTest, HurtHasNoUpperBoundAndFloatsTheChange) {
  auto weak = MakePet("w", 1001, 1, 2);
  auto slot = MakeSlot(1, {0, 0, 100}, &weak);
  // 2 - 3 = -1 is shown as 0, yet the floating text keeps the full -3.
  slot->Hurt(-3);
  EXPECT_EQ(slot->ShownHealth(), 0);
  EXPECT_EQ(slot->txt_tmp->text(), "-3");
  EXPECT_TRUE(slot->effect_cut->activeSelf());
  Tweens(1.1f);
  EXPECT_EQ(slot->txt_tmp->text(), "") << "blanked when the float ends";

  auto strong = MakePet("s", 1001, 1, 48);
  auto other = MakeSlot(2, {0, 0, 100}, &strong);
  // A positive change raises health through the same call: 48 + 5 = 53, past the 50 at which the
  // skills stop.
  other->Hurt(5);
  EXPECT_EQ(other->ShownHealth(), 53);
}

TEST_F(SlotBaseTest, AttackMultiplierAddsTheSourcesAttackTimesTheFactor) {
  auto source = MakePet("s", 1002, 4, 4);
  auto from = MakeSlot(2, {3, 0, 100}, &source);
  struct Case {
    std::uint32_t atk;
    std::vector<std::int32_t> eff;
    std::int32_t want;
  };
  // The source shows 4 attack: 1 + 4 * 2 = 9, and 45 + 8 = 53 is cut to 50. The last list has no
  // third entry, so there is no factor and the attack stays at 1.
  const Case cases[] = {{1, {12, 9005, 2}, 9}, {45, {12, 9005, 2}, 50}, {1, {12, 9005}, 1}};
  for (const auto& c : cases) {
    auto pet = MakePet("t", 1001, c.atk, 1);
    auto target = MakeSlot(1, {0, 0, 100}, &pet);
    target->SkillAtkMut(target.get(), c.eff, from.get());
    EXPECT_EQ(target->ShownAttack(), c.want);
  }
}

TEST_F(SlotBaseTest, WithoutPetsNothingHappensAndWithoutSourceNothingFlies) {
  auto pet = MakePet("t", 1001, 5, 5);
  auto target = MakeSlot(1, {0, 0, 100}, &pet);
  auto emptySource = MakeSlot(2, {3, 0, 100}, nullptr);
  // A source without a pet cancels the whole skill, while a null source only drops the flight.
  target->SkillAttack(target.get(), 3, emptySource.get());
  EXPECT_EQ(target->ShownAttack(), 5) << "a source without a pet";
  target->SkillAttack(target.get(), 3, nullptr);
  EXPECT_EQ(target->ShownAttack(), 8) << "no source: the number still changes";
  EXPECT_FALSE(target->item_add->activeSelf()) << "but nothing flies";
  auto empty = MakeSlot(3, {0, 0, 100}, nullptr);
  // The reverse case: the source has a pet but the target has none, and the call must not create
  // one.
  empty->SkillHealth(empty.get(), 3, target.get());
  EXPECT_FALSE(empty->pet);
}

TEST_F(SlotBaseTest, TheGainMarkerFliesAlongTheParabolaAndHides) {
  auto a = MakePet("a", 1001, 1, 1);
  auto b = MakePet("b", 1001, 1, 1);
  auto target = MakeSlot(1, {0, 0, 100}, &a);
  auto from = MakeSlot(2, {4, 0, 100}, &b);
  target->SkillAttack(target.get(), 2, from.get());
  ASSERT_TRUE(target->item_add->activeSelf());
  // The marker belongs to the target's root although its flight starts at the source.
  EXPECT_EQ(target->item_add->parent(), target->goRoot);
  // Stops partway through the flight. Both ends lie at y = 0, so all the height measured here
  // comes from the curve, and x must be between the source's 4 and the target's 0.
  Tweens(0.26f);
  const auto mid = target->item_add->transform().position();
  EXPECT_GT(mid.y, 0.2f) << "raised above the straight line";
  EXPECT_LT(mid.x, 4.0f);
  EXPECT_GT(mid.x, 0.0f);
  Tweens(0.4f);
  EXPECT_FALSE(target->item_add->activeSelf());
  EXPECT_NEAR(target->item_add->transform().position().x, 0, 1e-3);
}

TEST_F(SlotBaseTest, ShieldHidesTheBuffOnlyOnItsLastUse) {
  auto pet = MakePet("t", 1001, 1, 1);
  auto slot = MakeSlot(1, {0, 0, 100}, &pet);
  // The probe's Refresh does not touch the buff icon, so the test shows it by hand.
  slot->img_buff->gameObject()->SetActive(true);
  CmdArgs args;
  // With 2 the shield has a use left after this one and the icon stays; with 1 this is the last
  // use.
  args.times = 2;
  slot->Shield(slot.get(), args, nullptr);
  EXPECT_TRUE(slot->img_buff->gameObject()->activeSelf());
  args.times = 1;
  slot->Shield(slot.get(), args, nullptr);
  EXPECT_FALSE(slot->img_buff->gameObject()->activeSelf());
}

TEST_F(SlotBaseTest, PositionsAndQueries) {
  auto pet = MakePet("g1", 1005, 1, 1);
  auto slot = MakeSlot(2, {1, 1, 100}, &pet);
  EXPECT_TRUE(slot->IsEqual(std::string("g1")));
  EXPECT_TRUE(slot->IsEqual(1005u));
  EXPECT_FALSE(slot->IsEqual(1006u));
  // SetPos moves the view without replacing the home that InitPos stored, so ResetPos still
  // returns to {1, 1, 100}.
  slot->SetPos({5, 5, 100});
  slot->ResetPos();
  EXPECT_EQ(slot->goRoot->transform().position(), (engine::Vector3{1, 1, 100}));
  slot->SetEmpty();
  EXPECT_EQ(slot->IsValue(), nullptr);
  EXPECT_FALSE(slot->IsEqual(std::string("g1")));
  EXPECT_FALSE(slot->IsEqual(1005u));
}

TEST_F(SlotBaseTest, SummonCopiesTheSourceIconAndTheCopyGoes) {
  auto a = MakePet("a", 1001, 1, 1);
  auto b = MakePet("b", 1002, 1, 1);
  auto target = MakeSlot(1, {0, 0, 100}, &a);
  auto from = MakeSlot(2, {3, 0, 100}, &b);
  // Counted first because the root already holds the template's widgets and the two markers; the
  // copy shows up as exactly one more child.
  const int before = target->goRoot->childCount();
  target->Summon(target.get(), nullptr, from.get());
  EXPECT_EQ(target->goRoot->childCount(), before + 1);
  Tweens(1.6f);
  EXPECT_EQ(target->goRoot->childCount(), before);
  target->Summon(target.get(), nullptr, nullptr);
  EXPECT_EQ(target->goRoot->childCount(), before) << "no source, no copy";
}

TEST_F(SlotBaseTest, AHitTintsTheCardTranslucentlyAndItsNumberIsDrawnAboveEveryEffect) {
  auto pet = MakePet("p", 1001, 3, 9);
  auto source = MakePet("s", 1002, 3, 9);
  auto slot = MakeSlot(1, {0, 0, 100}, &pet);
  auto from = MakeSlot(2, {3, 0, 100}, &source);
  slot->Attack();
  Tweens(0.3f);  // the icon stays forward after its lunge
  slot->Hurt(-2);
  EXPECT_EQ(slot->effect_cut_img->color().a, 0) << "the tint fades in";
  EXPECT_EQ(slot->effect_cut->transform().anchoredPosition(),
            slot->img_icon->gameObject()->transform().anchoredPosition())
      << "over the card where it stands";
  // The tint rises and falls again, so the highest alpha is collected frame by frame; one sample
  // could miss the top.
  float peak = 0;
  for (float t = 0; t < 0.8f; t += 0.02f) {
    Tweens(0.02f);
    peak = std::max(peak, slot->effect_cut_img->color().a);
    // `t` is the time before the frame just run, so 0.02 more has passed. The margin of 0.03
    // therefore ends this check 0.01 short of the full rise.
    if (t < SlotBase::kFlashRise - 0.03f) {
      EXPECT_LT(slot->effect_cut_img->color().a, SlotBase::kHitTint.a) << t;
    }
  }
  EXPECT_NEAR(peak, SlotBase::kHitTint.a, 0.05f);
  EXPECT_LT(peak, 1) << "translucent: the pet shows through";
  EXPECT_EQ(slot->effect_cut_img->color().a, 0);

  auto* root = slot->goRoot;
  // Later siblings are drawn over earlier ones, so the last child is on top. The lambda looks it
  // up at each call, since adding a marker can change the order.
  auto last = [root] { return root->GetChild(root->childCount() - 1); };
  EXPECT_EQ(last(), slot->txt_tmp->gameObject()) << "above the flash and the markers";
  slot->SkillDamage(slot.get(), 1, from.get());  // the loss marker flies onto this root
  EXPECT_EQ(last(), slot->txt_tmp->gameObject());
}

}  // namespace
}  // namespace common
