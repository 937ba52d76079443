/*
 * Checks what a slot view shows for a given record, using real sprites and config tables through
 * the shared fixture. Each test starts a round with army, shop and food pets, takes a view from
 * one of the page's rows and reads its widgets. Some then change the session or call Refresh
 * again, to see what follows the record and what follows the session.
 */
#include "client/pages/recruit/game_battle_slot.h"

#include <gtest/gtest.h>

#include "client/pages/recruit/recruit_test_support.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace recruit {
namespace {

using testing::Pet;
using testing::SpriteName;

// A null image counts as not shown, and an active image under a hidden parent does too.
bool Shown(const engine::Image* image) { return image && image->gameObject()->activeInHierarchy(); }

class GameBattleSlotTest : public testing::RecruitFixture {
 protected:
  // The shipped pet of that rank.
  static std::uint32_t PetOfRank(int rank) {
    // The first row of that rank in table order is taken, so tests name a rank and not a pet id.
    for (const auto& row : config::TableManager::Instance()->Config().TbPet().DataList()) {
      if (row.Rank() == rank) return static_cast<std::uint32_t>(row.Id());
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value must still
    // be returned.
    ADD_FAILURE() << "no pet of rank " << rank;
    return 0;
  }
};

// One pet for each case: a1 at the top level with experience left over, a2 partway through level
// 1, a3 with a buff.
TEST_F(GameBattleSlotTest, ArmyPetsShowLevelExperienceAndBuff) {
  auto maxed = Pet("a1", 1001, 1, 2, 2, 3);
  maxed.set_experience(2);
  auto half = Pet("a2", 1001, 2, 2, 2, 1);
  half.set_experience(1);
  auto buffed = Pet("a3", 1002, 3, 2, 2, 2);
  buffed.set_skill(2003);
  auto* page = StartRound({maxed, half, buffed}, {}, {});
  auto& top = *page->army.At(1);
  EXPECT_FALSE(testing::Seen(top.item_exp)) << "no bar at the top level";
  EXPECT_FALSE(testing::Seen(top.img_exp));
  EXPECT_TRUE(testing::Seen(top.img_lv)) << "the level badge stays";
  EXPECT_EQ(SpriteName(top.img_lv), "12033");
  auto& mid = *page->army.At(2);
  EXPECT_TRUE(testing::Seen(mid.item_exp));
  EXPECT_TRUE(testing::Seen(mid.img_exp));
  EXPECT_TRUE(testing::Seen(mid.img_lv));
  // 10011 is the key of pet 1001 at level 1, the row that the view divides a2's experience of 1
  // by.
  const auto exp = config::TableManager::Instance()->Config().TbPetAttr().Get(10011).Exp();
  EXPECT_FLOAT_EQ(mid.img_exp->fillAmount(), 1.0f / static_cast<float>(exp));
  EXPECT_FALSE(Shown(mid.img_buff));
  EXPECT_FALSE(Shown(mid.img_quality));
  auto& buff = *page->army.At(3);
  EXPECT_TRUE(Shown(buff.img_buff));
  EXPECT_EQ(SpriteName(buff.img_buff), "2003");
  EXPECT_EQ(engine::tween::Tweens::runningCount(buff.img_buff), 1);
  // The second Refresh arrives while the first pulse is still running; a pulse added on top would
  // make the count 2.
  buff.Refresh(&buffed);
  EXPECT_EQ(engine::tween::Tweens::runningCount(buff.img_buff), 1) << "one fade however often refreshed";
  EXPECT_EQ(buff.txt_attack->text(), "2");
  EXPECT_EQ(buff.goRoot->name(), "a3");
}

TEST_F(GameBattleSlotTest, OffersShowTheirTierAndGoodsNoNumbers) {
  const auto rank4 = PetOfRank(4);
  auto* page = StartRound({}, {Pet("s1", rank4, 1)}, {Pet("g1", 2001, 1)});
  auto& offer = *page->shop.At(1);
  EXPECT_EQ(SpriteName(offer.img_quality), "12014");
  EXPECT_FALSE(Shown(offer.item_exp));
  auto& goods = *page->food.At(1);
  // The rank of goods is read from the prop table, that of pets from the pet table.
  const auto rank = config::TableManager::Instance()->Config().TbProp().Get(2001).Rank();
  EXPECT_EQ(SpriteName(goods.img_quality), "1201" + std::to_string(rank));
  EXPECT_EQ(SpriteName(goods.img_icon), "2001");
  EXPECT_EQ(goods.txt_attack->text(), "");
  EXPECT_EQ(goods.txt_health->text(), "");
  EXPECT_FALSE(goods.goRoot->Find("icon_atk")->activeSelf());
  EXPECT_FALSE(goods.goRoot->Find("icon_health")->activeSelf());
}

TEST_F(GameBattleSlotTest, TheFrozenMarkerComparesTheSlotOnlyOnRefresh) {
  auto* page = StartRound({}, {Pet("s1", 1002, 1), Pet("s2", 1003, 2)}, {});
  auto& data = *session::DataManager::Instance()->playerData;
  // Slot 1 agrees with its entry; s2 sits in slot 2 but is entered under 4.
  data.freeze = {{"s1", 1}, {"s2", 4}};
  auto& first = *page->shop.At(1);
  auto& second = *page->shop.At(2);
  first.Refresh(&*first.pet);
  second.Refresh(&*second.pet);
  EXPECT_TRUE(first.IsFreeze());
  EXPECT_FALSE(second.IsFreeze()) << "frozen under another slot number";
  // RefreshFreeze finds the guid and does not look at the 4, so the same entry now lights the
  // marker.
  second.RefreshFreeze();
  EXPECT_TRUE(second.IsFreeze());
  // Refresh(nullptr) returns before it reaches the freeze marker, so IsFreeze turns false through
  // the missing record.
  second.Refresh(nullptr);
  EXPECT_FALSE(second.goRoot->activeSelf());
  EXPECT_FALSE(second.pet);
  EXPECT_FALSE(second.IsFreeze());
  second.SetHover(true);
  EXPECT_FALSE(second.item_hover->activeSelf()) << "markers of an empty slot never light";
}

TEST_F(GameBattleSlotTest, PetsWearThePlayersHatAtTheTablesPlaces) {
  // The last argument is the hat the player wears, 3001; army and shop pets both get it.
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1002, 1)}, {}, 1, 3001);
  const auto& tables = config::TableManager::Instance()->Config();
  for (auto* slot : {page->army.At(1), page->shop.At(1)}) {
    EXPECT_TRUE(Shown(slot->img_hat));
    EXPECT_EQ(SpriteName(slot->img_hat), "3001");
    EXPECT_FLOAT_EQ(slot->img_hat->gameObject()->transform().anchoredPosition().y, tables.TbHat().Get(3001).Y());
  }
  // The offset on fix_hat belongs to the pet, so each view is compared with the row of its own id.
  EXPECT_FLOAT_EQ(page->army.At(1)->fix_hat->anchoredPosition().x, tables.TbHatPet().Get(1001).X());
  EXPECT_FLOAT_EQ(page->shop.At(1)->fix_hat->anchoredPosition().y, tables.TbHatPet().Get(1002).Y());
}

TEST_F(GameBattleSlotTest, AfterASummonTheIconIsStillThereAndRefreshes) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {});
  auto& slot = *page->army.At(1);
  auto* iconParent = slot.img_icon->gameObject()->parent();
  const int children = iconParent->childCount();
  slot.Summon(nullptr, nullptr, nullptr);
  EXPECT_EQ(iconParent->childCount(), children + 1);
  // Twenty frames outlast the copy's fade, after which only the original children remain.
  Frames(20);
  EXPECT_EQ(iconParent->childCount(), children);
  auto other = Pet("a1", 1004, 1);
  // Drawing another pet proves that img_icon still points to a live image and not to the destroyed
  // copy.
  slot.Refresh(&other);
  EXPECT_EQ(SpriteName(slot.img_icon), "1004");
  EXPECT_TRUE(slot.goRoot->activeSelf());
}

}  // namespace
}  // namespace recruit
