/*
 * Plays the player's gestures on a recruit page and checks both the requests sent, with their ids,
 * order and bodies, and what the page then shows. A test builds the army, shop and goods rows with
 * StartRound, notes SentCount, runs a Script of clicks and drags, and reads what was sent since
 * with SentAfter. Server answers are fed in through Receive. An action that sends the formation
 * along leaves two answers due, so tests that expect the mask to fall must give both. Handlers are
 * called directly where a test needs a state that a complete gesture would not leave.
 */
#include "client/pages/recruit/game_battle.h"

#include <gtest/gtest.h>

#include "client/pages/recruit/recruit_test_support.h"
#include "engine/core/engine.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace recruit {
namespace {

using net::Protocol;
// The fixture's helpers: placeholders, pets, what a player sees.
using namespace recruit::testing;  // NOLINT
using Formation = std::map<std::string, std::uint32_t>;

class GameBattleActionsTest : public testing::RecruitFixture {};

TEST_F(GameBattleActionsTest, DraggingAnArmyPetToAnEmptySlotMovesItAndSendsTheFormation) {
  auto* page = StartRound({Pet("a2", 1001, 2)}, {}, {});
  // Counted after the round has started, so requests from the setup stay out of the comparison.
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kArmy, 2) + " " + At(kArmy, 4)), 0);
  // No answer is received in this test: the move has to show from the page's own work. The dragged
  // view empties and hides, and the pet appears in slot 4's view, which never left its home.
  EXPECT_FALSE(page->army.At(2)->goRoot->activeSelf());
  EXPECT_FALSE(page->army.At(2)->pet);
  ASSERT_TRUE(page->army.At(4)->pet);
  EXPECT_EQ(page->army.At(4)->pet->guid(), "a2");
  EXPECT_EQ(page->army.At(4)->goRoot->transform().position(), page->army.Home(4));
  auto sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_FORMATION);
  EXPECT_EQ(FormationOf(Body<PetsFormation>(sent[0])), (Formation{{"a2", 4}}));
  EXPECT_FALSE(page->army.selected);
}

// Two ids that differ make the drop a swap. Besides the two views, the guid map has to change, or
// later commands for a pet would reach the slot it left.
TEST_F(GameBattleActionsTest, DraggingOntoAnotherKindSwapsAndLiveCommandsFollowTheSwap) {
  auto* page = StartRound({Pet("a2", 1001, 2), Pet("a4", 1002, 4)}, {}, {});
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kArmy, 2) + " " + At(kArmy, 4)), 0);
  EXPECT_EQ(page->army.At(2)->pet->guid(), "a4");
  EXPECT_EQ(page->army.At(4)->pet->guid(), "a2");
  auto sent = SentAfter(seen, 1);
  // A swap needs no request of its own; the formation alone tells the server.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FormationOf(Body<PetsFormation>(sent[0])), (Formation{{"a4", 2}, {"a2", 4}}));

  RecordCmd faint;
  faint.set_cmd("reborn");
  // The new values for a2 must land in slot 4's view, where the swap has just put it.
  faint.set_args(R"({"pet":{"guid":"a2","id":1001,"tmpatk":9,"tmphealth":9,"slot":4}})");
  Receive(Protocol::S2C_CHESS_CMD, faint);
  EXPECT_EQ(page->army.At(4)->txt_attack->text(), "9") << "the command reached the pet's new slot";
  auto effects = LightEffects();
  // Exactly one effect, at the icon of slot 4, shows that slot 2 was not lit as well.
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(NearXY(effects[0], IconAt(*page->army.At(4))));
}

// Both pets have id 1001, so the drop asks for a merge and leaves the views as they were. The
// formation follows the merge request and still names a2 in slot 2 and a4 in slot 4.
TEST_F(GameBattleActionsTest, DroppingOnThePetsOwnKindMergesAndTheDraggedPetGoesHome) {
  auto* page = StartRound({Pet("a2", 1001, 2), Pet("a4", 1001, 4)}, {}, {});
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kArmy, 2) + " " + At(kArmy, 4)), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_PET_LEVELUP);
  const auto merge = Body<Shopping>(sent[0]);
  EXPECT_EQ(merge.slot(), 4u);
  EXPECT_EQ(merge.index(), 2u);
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_FORMATION);
  EXPECT_EQ(FormationOf(Body<PetsFormation>(sent[1])), (Formation{{"a2", 2}, {"a4", 4}}));
  EXPECT_EQ(page->army.At(2)->goRoot->transform().position(), page->army.Home(2));
  // Neither of the two requests has been answered at this point.
  EXPECT_TRUE(MaskShown());

  // A refused merge (answer code, or the error message) redraws the army.
  page->army.At(2)->SetActive(false);
  // View 2 was hidden by hand just above, so only a redraw can bring it back. The merge answer
  // carries code 1, a refusal, and as the second of two answers it also takes the mask down.
  Receive(Protocol::C2S_CHESS_FORMATION, PetsFormation());
  Receive(Protocol::C2S_PET_LEVELUP, Shopping(), 1);
  EXPECT_FALSE(MaskShown());
  EXPECT_TRUE(page->army.At(2)->goRoot->activeSelf());
  page->army.At(4)->SetActive(false);
  ErrCode error;
  error.set_code(2);
  // The error message names the refused request by its id. No request is outstanding any more, yet
  // the army must still be redrawn.
  error.set_netid(Protocol::C2S_PET_LEVELUP);
  Receive(Protocol::S2C_ERROR_CODE, error);
  EXPECT_TRUE(page->army.At(4)->goRoot->activeSelf());
}

// Three drags end without a request: onto the slot they began on, onto a button, and from the shop
// onto the board. In the last two no army slot is under the pointer, so no drop takes place and
// the view goes home.
TEST_F(GameBattleActionsTest, ReleasingOverTheOwnSlotOrOutsideEverySlotSendsNothing) {
  auto* page = StartRound({Pet("a2", 1001, 2)}, {Pet("s1", 1001, 1)}, {});
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kArmy, 2) + " " + At(kArmy, 2) +
                   "\n"
                   "drag " +
                   At(kArmy, 2) +
                   " game.game_battle:_bt_turn\n"
                   "drag " +
                   At(kShop, 1) + " game.game_battle:food_board_ribbon"),
            0);
  EXPECT_TRUE(SentAfter(seen, 0).empty());
  EXPECT_EQ(page->army.At(2)->goRoot->transform().position(), page->army.Home(2));
  EXPECT_TRUE(page->army.At(2)->goRoot->activeSelf());
  EXPECT_EQ(page->shop.At(1)->goRoot->transform().position(), page->shop.Home(1));
  EXPECT_TRUE(page->shop.At(1)->goRoot->activeSelf());
  EXPECT_FALSE(page->army.selected);
  EXPECT_FALSE(page->shop.selected);
}

// The offer has id 1007. Army slot 2 holds 1008 and refuses it on the client; slot 1 holds 1007
// and takes it.
TEST_F(GameBattleActionsTest, AShopPetBuysOntoItsKindOrAnEmptySlotAndFliesBackFromAnotherKind) {
  auto* page = StartRound({Pet("a1", 1007, 1), Pet("a2", 1008, 2)}, {Pet("s3", 1007, 3)}, {});
  auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kShop, 3) + " " + At(kArmy, 2)), 0);
  EXPECT_TRUE(SentAfter(seen, 0).empty()) << "kind 7 on kind 8";
  EXPECT_TRUE(page->shop.At(3)->goRoot->activeSelf());
  EXPECT_EQ(page->shop.At(3)->goRoot->transform().position(), page->shop.Home(3));

  seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kShop, 3) + " " + At(kArmy, 1)), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  // The formation must precede the purchase, as the purchase names an army slot.
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_FORMATION);
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_BUY);
  const auto buy = Body<Shopping>(sent[1]);
  EXPECT_EQ(buy.guid(), "s3");
  EXPECT_EQ(buy.slot(), 1u);
  EXPECT_EQ(buy.index(), 3u);
  EXPECT_FALSE(page->shop.At(3)->goRoot->activeSelf()) << "hidden until the answer";
  EXPECT_NE(std::find(ui_.sounds.begin(), ui_.sounds.end(), "goumai_pet"), ui_.sounds.end());

  // Refused: the answer puts the shop row back.
  Receive(Protocol::C2S_CHESS_FORMATION, PetsFormation());
  // Code 7 refuses the purchase. The offer was hidden when the request went out, so the shop row
  // has to be drawn again.
  Receive(Protocol::C2S_CHESS_BUY, Shopping(), 7);
  EXPECT_TRUE(page->shop.At(3)->goRoot->activeSelf());
  EXPECT_FALSE(MaskShown());
  // Refused through the error message: the same.
  page->shop.At(3)->SetActive(false);
  ErrCode error;
  // The view was hidden by hand again, which makes the error message alone responsible for its
  // return.
  error.set_code(7);
  error.set_netid(Protocol::C2S_CHESS_BUY);
  Receive(Protocol::S2C_ERROR_CODE, error);
  EXPECT_TRUE(page->shop.At(3)->goRoot->activeSelf());
}

// Covers buying by two clicks instead of a drag. The first click selects shop slot 2; the second
// lands on the army while an offer is held and so becomes a drop, sent as slot 3, index 2.
TEST_F(GameBattleActionsTest, SelectingAShopPetThenClickingAnEmptyArmySlotBuysIt) {
  auto* page = StartRound({}, {Pet("s2", 1003, 2)}, {});
  const auto seen = SentCount();
  ASSERT_EQ(Script("click " + At(kShop, 2)), 0);
  EXPECT_EQ(page->shop.selected, 2);
  EXPECT_TRUE(page->shop.At(2)->item_select->activeSelf());
  EXPECT_TRUE(page->block_tip->activeSelf());
  EXPECT_TRUE(page->bt_freeze->activeSelf());
  ASSERT_EQ(Script("click " + At(kArmy, 3)), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_BUY);
  EXPECT_EQ(Body<Shopping>(sent[1]).slot(), 3u);
  EXPECT_EQ(Body<Shopping>(sent[1]).index(), 2u);
  // The selection ends with the drop, before any answer.
  EXPECT_FALSE(page->shop.selected);
}

TEST_F(GameBattleActionsTest, TheFreezeRequestCarriesOnlyTheGuidAndTheSoundSaysWhichWay) {
  auto* page = StartRound({}, {Pet("s1", 1003, 1)}, {Pet("g2", 2002, 2)});
  auto seen = SentCount();
  ASSERT_EQ(Script("click " + At(kShop, 1) + "\nclick game.game_battle:_bt_freeze"), 0);
  auto sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_FREEZE);
  Shopping expected;
  expected.set_guid("s1");
  // Comparing the encoded bytes proves that neither slot nor index was set, which reading single
  // fields would not show as directly.
  EXPECT_EQ(sent[0].body, net::NetworkBridge::Encode(expected));
  EXPECT_EQ(ui_.sounds.back(), "dongjie");

  // The answer comes first, then the marks.
  Receive(Protocol::C2S_CHESS_FREEZE, Shopping());
  FreezeList frozen;
  (*frozen.mutable_list())["s1"] = 1;
  Receive(Protocol::S2C_CHESS_FREEZE, frozen);
  EXPECT_TRUE(page->shop.At(1)->IsFreeze());
  EXPECT_FALSE(MaskShown());
  // The offer is still selected, so its button must change to the opposite action as soon as the
  // mark arrives.
  EXPECT_EQ(SpriteName(page->img_freeze), "jiedong");
  seen = SentCount();
  // No new click on the offer is needed: the selection outlives the freeze update. The request is
  // the same as before, and only the sound differs.
  ASSERT_EQ(Script("click game.game_battle:_bt_freeze"), 0);
  EXPECT_EQ(SentAfter(seen, 1).size(), 1u);
  EXPECT_EQ(ui_.sounds.back(), "jiedong");
  Receive(Protocol::C2S_CHESS_FREEZE, Shopping());
  EXPECT_FALSE(MaskShown());
  // Goods freeze the same way.
  seen = SentCount();
  ASSERT_EQ(Script("click " + At(kFood, 2) + "\nclick game.game_battle:_bt_freeze"), 0);
  sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Body<Shopping>(sent[0]).guid(), "g2");
}

// The expected texts are read from the loaded tables, so the test checks which row is chosen and
// not a fixed wording.
TEST_F(GameBattleActionsTest, TheTipShowsTheTablesTexts) {
  auto* page = StartRound({Pet("a1", 1001, 1, 2, 2, 3), Pet("a2", 1001, 2, 2, 2, 2)}, {}, {Pet("g1", 2002, 1)});
  const auto& tables = config::TableManager::Instance()->Config();
  ASSERT_EQ(Script("click " + At(kArmy, 1)), 0);
  EXPECT_TRUE(page->block_tip->activeSelf());
  // Id 1001 at level 3 must read row 10013; a2, at level 2, reads 10012.
  EXPECT_EQ(page->txt_name->text(), tables.TbPetAttr().Get(10013).Name());
  EXPECT_EQ(page->txt_desc->text(), tables.TbPetAttr().Get(10013).Dese()) << "no second line without a skill";
  // The prefix "1201" followed by rank 1.
  EXPECT_EQ(SpriteName(page->img_quality), "12011");
  EXPECT_TRUE(page->bt_sell->activeSelf());

  auto withSkill = Pet("a2", 1001, 2, 2, 2, 2);
  withSkill.set_skill(2002);
  // The pets of this round have no skill, so a copy with skill 2002 goes straight to the tip. Its
  // text is expected on a second line.
  page->RefreshTip(GameBattle::kPetConfig, withSkill);
  EXPECT_EQ(page->txt_desc->text(), tables.TbPetAttr().Get(10012).Dese() + "\n" + tables.TbPropAttr().Get(2002).Dese());

  ASSERT_EQ(Script("click " + At(kFood, 1)), 0);
  EXPECT_EQ(page->txt_name->text(), tables.TbPropAttr().Get(2002).Name());
  // Selecting goods ends the army selection, and the sell button goes with it.
  EXPECT_FALSE(page->bt_sell->activeSelf());
  // The background clears every selection.
  ASSERT_EQ(Script("click-at 960 1000"), 0);
  EXPECT_FALSE(page->food.selected);
  EXPECT_FALSE(page->block_tip->activeSelf());
}

TEST_F(GameBattleActionsTest, SellRollAndEndTurnSendTheirRequests) {
  auto* page = StartRound({Pet("a1", 1001, 1), Pet("a3", 1002, 3)}, {Pet("s1", 1003, 1)}, {});
  auto seen = SentCount();
  ASSERT_EQ(Script("click " + At(kArmy, 3) + "\nclick game.game_battle:_bt_sell"), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_FORMATION);
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_SELL);
  const auto sell = Body<PlayerPet>(sent[1]);
  EXPECT_EQ(sell.pet().guid(), "a3");
  EXPECT_EQ(sell.pet().slot(), 3u);
  // An unset protobuf number reads as 0, so this shows that the id was left out of the request.
  EXPECT_EQ(sell.pet().id(), 0u) << "only guid and slot";
  Receive(Protocol::C2S_CHESS_FORMATION, PetsFormation());
  // The sale is the second answer due after the formation, so the mask may fall now.
  Receive(Protocol::C2S_CHESS_SELL, PlayerPet());
  EXPECT_FALSE(MaskShown());
  // Pressing again with nothing selected sends nothing.
  seen = SentCount();
  // The button is hidden without a selection, so the handler is called directly to reach its
  // guard.
  page->OnClickBtnSell();
  EXPECT_TRUE(SentAfter(seen, 0).empty());

  ASSERT_EQ(Script("click game.game_battle:_bt_roll"), 0);
  sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_ROLL);
  // A roll has no parameters and is sent without a message.
  EXPECT_TRUE(sent[0].body.empty());
  Receive(Protocol::C2S_CHESS_ROLL, Shopping(), 0);

  seen = SentCount();
  ASSERT_EQ(Script("click game.game_battle:_bt_turn"), 0);
  sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_ENDTURN);
  // Pet a3 is still listed: the sale was answered, but no army update has removed it from its
  // view.
  EXPECT_EQ(FormationOf(Body<PetsFormation>(sent[0])), (Formation{{"a1", 1}, {"a3", 3}}));
  EXPECT_TRUE(page->block_look->activeSelf());
  // A refused end of turn takes the blocker down again.
  Receive(Protocol::C2S_CHESS_ENDTURN, PetsFormation(), 3);
  // The blocker went up with the click. If it stayed after a refusal, the player could not go on
  // with the round.
  EXPECT_FALSE(page->block_look->activeSelf());
  EXPECT_FALSE(MaskShown());
}

// An update lists only the goods that exist, so a missing key 2 means an empty slot. Its view must
// hide and drop its pet, not keep the old goods.
TEST_F(GameBattleActionsTest, AGoodsSlotWhoseKeyDisappearsIsHiddenAndSelectsNothing) {
  auto* page = StartRound({}, {}, {Pet("g1", 2001, 1), Pet("g2", 2002, 2)});
  EXPECT_TRUE(page->food.At(2)->goRoot->activeSelf());
  ShopAll all;
  (*all.mutable_goods())[1] = Pet("g1", 2001, 1);
  Receive(Protocol::S2C_SHOP_UPDATE, all);
  EXPECT_FALSE(page->food.At(2)->goRoot->activeSelf());
  EXPECT_FALSE(page->food.Holds(2));
  // Even if a click reaches the empty slot, nothing may be selected.
  page->OnSlotClick(page->food, 2);
  EXPECT_FALSE(page->food.selected);
}

TEST_F(GameBattleActionsTest, ARefusedGoodsUseRedrawsTheGoodsRow) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {Pet("g1", 2001, 1)});
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kFood, 1) + " " + At(kArmy, 1)), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  // The second request, after the formation, as with a purchase.
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_USEGOODS);
  EXPECT_EQ(Body<Shopping>(sent[1]).guid(), "g1");
  EXPECT_EQ(Body<Shopping>(sent[1]).slot(), 1u);
  EXPECT_FALSE(page->food.At(1)->goRoot->activeSelf());
  Receive(Protocol::C2S_CHESS_FORMATION, PetsFormation());
  // Goods are hidden when their request goes out, so a refusal has to redraw their row.
  Receive(Protocol::C2S_CHESS_USEGOODS, Shopping(), 4);
  EXPECT_TRUE(page->food.At(1)->goRoot->activeSelf());
  EXPECT_FALSE(MaskShown());
  page->food.At(1)->SetActive(false);
  ErrCode error;
  error.set_code(7);
  error.set_netid(Protocol::C2S_CHESS_USEGOODS);
  Receive(Protocol::S2C_ERROR_CODE, error);
  EXPECT_TRUE(page->food.At(1)->goRoot->activeSelf());
  // Goods on an empty army slot go home and send nothing.
  const auto after = SentCount();
  // Army slot 5 is empty, and goods need a pet to be used on.
  ASSERT_EQ(Script("drag " + At(kFood, 1) + " " + At(kArmy, 5)), 0);
  EXPECT_TRUE(SentAfter(after, 0).empty());
  EXPECT_TRUE(page->food.At(1)->goRoot->activeSelf());
}

// A drag begins and a hover is set, but neither is ended before the page is opened again. The
// refresh has to clear the data, both markers and the position of the dragged view.
TEST_F(GameBattleActionsTest, RefreshLeavesNoSelectionOrHoverFromADragCutShort) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1002, 1)}, {});
  page->OnSlotBeginDrag(page->shop, 1);
  page->OnSlotHover(page->army, 1);
  // Opens the page a second time while the drag is still under way.
  ui::UIManager::Instance()->OpenPage(ui::UIPanleName::game_battle, true);
  EXPECT_FALSE(page->shop.selected);
  EXPECT_FALSE(page->army.hover);
  EXPECT_FALSE(page->army.At(1)->item_hover->activeSelf());
  EXPECT_FALSE(page->shop.At(1)->item_select->activeSelf());
  EXPECT_EQ(page->shop.At(1)->goRoot->transform().position(), page->shop.Home(1));
}

TEST_F(GameBattleActionsTest, HoverLightsArmySlotsUnderADraggedShopPetOnly) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1001, 1)}, {});
  ASSERT_EQ(Script("hover " + At(kShop, 1)), 0);
  // The hover is recorded before the marker is decided, so the shop suppresses its own marker.
  EXPECT_FALSE(page->shop.At(1)->item_hover->activeSelf()) << "a pointer over the shop suppresses hover";
  ASSERT_EQ(Script("hover " + At(kArmy, 1)), 0);
  // Moving to the army must have cleared the shop's hover, or the suppression would still hold
  // here.
  EXPECT_TRUE(page->army.At(1)->item_hover->activeSelf());
  // A shop pet held over army pet 1: the view follows the pointer and the drop target is lit.
  const auto seen = SentCount();
  // The button stays pressed until "release", which lets the test look at the page in the middle
  // of the drag.
  ASSERT_EQ(Script("drag-hold " + At(kShop, 1) + " " + At(kArmy, 1)), 0);
  EXPECT_EQ(page->shop.selected, 1);
  EXPECT_TRUE(page->army.At(1)->item_hover->activeSelf()) << "the drop target stays lit under a shop pet";
  // Only x is compared, with a small tolerance, because the view follows the pointer and does not
  // snap to the slot.
  EXPECT_NEAR(page->shop.At(1)->goRoot->transform().position().x, page->army.Home(1).x, 0.05f);
  // Holding an offer over a valid slot sends nothing; only the release buys.
  EXPECT_TRUE(SentAfter(seen, 0).empty());
  ASSERT_EQ(Script("release"), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_BUY);
}

// A marker left on under a hidden view would go unnoticed until the refusal shows the view again.
// It therefore has to be turned off before the view is hidden, and this test looks at it after the
// return.
TEST_F(GameBattleActionsTest, ARefusedPurchaseBringsTheOfferBackWithNoMarkerLit) {
  auto* page = StartRound({}, {Pet("s3", 1007, 3)}, {});
  ASSERT_EQ(Script("drag " + At(kShop, 3) + " " + At(kArmy, 1)), 0);
  Receive(Protocol::C2S_CHESS_FORMATION, PetsFormation());
  Receive(Protocol::C2S_CHESS_BUY, Shopping(), 7);
  auto& offer = *page->shop.At(3);
  EXPECT_TRUE(Seen(offer.goRoot));
  EXPECT_FALSE(page->shop.selected);
  EXPECT_FALSE(Seen(offer.item_select)) << "nothing is selected";
  EXPECT_FALSE(Seen(page->bt_freeze));
}

TEST_F(GameBattleActionsTest, TheMaskStaysUntilEveryRequestIsAnswered) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s2", 1003, 2)}, {});
  ASSERT_EQ(Script("drag " + At(kShop, 2) + " " + At(kArmy, 3)), 0);
  // Neither has been answered yet, so both count.
  EXPECT_EQ(page->outstanding(), 2u) << "the formation and the purchase";
  // The formation's answer and the army update that follows it.
  Receive(Protocol::C2S_CHESS_FORMATION, PetsFormation());
  PlayerPets pets;
  (*pets.mutable_pets())[1] = Pet("a1", 1001, 1);
  // An army update is not an answer to a request, so it must not lower the mask although it
  // redraws the army.
  Receive(Protocol::S2C_PLAYER_PETS, pets);
  EXPECT_TRUE(MaskShown()) << "the purchase is not answered yet";
  Shopping bought;
  bought.set_guid("s2");
  bought.set_slot(3);
  bought.set_index(2);
  // The last outstanding answer brings the count to 0 and takes the mask down.
  Receive(Protocol::C2S_CHESS_BUY, bought);
  EXPECT_FALSE(MaskShown());
  EXPECT_EQ(page->outstanding(), 0u);
}

// The answer to the purchase has to move the pet into its army view by itself. A skill may name
// the guid before any army update arrives, and it must find slot 3 and no longer the shop.
TEST_F(GameBattleActionsTest, SkillsAimedAtAPetJustBoughtReachItsArmySlot) {
  auto* page = StartRound({}, {Pet("s2", 1003, 2, 2, 2)}, {});
  ASSERT_EQ(Script("drag " + At(kShop, 2) + " " + At(kArmy, 3)), 0);
  Receive(Protocol::C2S_CHESS_FORMATION, PetsFormation());
  Shopping bought;
  bought.set_guid("s2");
  bought.set_slot(3);
  bought.set_index(2);
  Receive(Protocol::C2S_CHESS_BUY, bought);
  // The purchase's own commands come before the army update.
  RecordCmd skill;
  skill.set_cmd("skill");
  // The pet is both source and target. Its attack of 2 rises by 3, so 5 is expected.
  skill.set_args(R"({"from":"s2","targets":["s2"],"effs":[[4,3]]})");
  Receive(Protocol::S2C_CHESS_CMD, skill);
  auto& slot = *page->army.At(3);
  EXPECT_TRUE(Seen(slot.goRoot));
  EXPECT_EQ(slot.txt_attack->text(), "5");
  EXPECT_EQ(page->entityList.at("s2"), &slot);
  // The offer has left the shop row too, so the guid is shown in one place.
  EXPECT_FALSE(page->shop.Holds(2));
}

// The answers are fed in without a gesture before them, to check what the page accepts. A bought
// pet may move only into an empty army slot, and only if the guid matches the offer at that index.
TEST_F(GameBattleActionsTest, APurchaseOntoItsKindOrAnAnswerForAnotherOfferMovesNothing) {
  auto* page = StartRound({Pet("a1", 1003, 1)}, {Pet("s2", 1003, 2), Pet("s4", 1004, 4)}, {});
  struct Case {
    const char* name;
    const char* guid;
    std::uint32_t slot, index;
  };
  const Case cases[] = {
      {"onto a pet of its kind: the pet stays, the offer merges into it", "s2", 1, 2},
      {"an answer naming another offer than the slot holds", "s9", 3, 4},
  };
  // Both cases run on the same page, so the second also starts from what the first left behind.
  for (const auto& c : cases) {
    Shopping bought;
    bought.set_guid(c.guid);
    bought.set_slot(c.slot);
    bought.set_index(c.index);
    Receive(Protocol::C2S_CHESS_BUY, bought);
    EXPECT_EQ(page->army.At(1)->pet->guid(), "a1") << c.name;
    EXPECT_FALSE(page->army.Holds(3)) << c.name;
    EXPECT_EQ(page->entityList.at("a1"), page->army.At(1)) << c.name;
  }
  // The offer in slot 4 keeps its map entry: an answer naming s9 must not touch s4.
  EXPECT_EQ(page->entityList.at("s4"), page->shop.At(4));
}

TEST_F(GameBattleActionsTest, TheSellButtonShowsOnlyWhileAnArmyPetIsSelected) {
  auto* page = StartRound({Pet("a1", 1001, 1), Pet("a5", 1002, 5)}, {}, {});
  ASSERT_EQ(Script("click " + At(kArmy, 5)), 0);
  // The last slot checks that the search for a selected army pet runs to the end of the row.
  EXPECT_TRUE(Seen(page->bt_sell)) << "slot 5, the last of the row";
  EXPECT_TRUE(Seen(page->army.At(5)->item_select));
  ASSERT_EQ(Script("click game.game_battle:_bt_sell"), 0);
  // No answer has come yet; sending the sale is enough to end the selection.
  EXPECT_FALSE(Seen(page->bt_sell)) << "right after the sale";
  EXPECT_FALSE(Seen(page->army.At(5)->item_select));
  Receive(Protocol::C2S_CHESS_FORMATION, PetsFormation());
  Receive(Protocol::C2S_CHESS_SELL, PlayerPet());
  ASSERT_EQ(Script("click " + At(kArmy, 1)), 0);
  EXPECT_TRUE(Seen(page->bt_sell));
  // An army update ends the selection: the button and the marker go with it.
  PlayerPets pets;
  (*pets.mutable_pets())[1] = Pet("a1", 1001, 1);
  // The same pet comes back in slot 1, and still its selection is not kept across the update.
  Receive(Protocol::S2C_PLAYER_PETS, pets);
  EXPECT_FALSE(page->army.selected);
  EXPECT_FALSE(Seen(page->bt_sell));
  EXPECT_FALSE(Seen(page->army.At(1)->item_select));
}

// The refusal is decided on the client: ids 1007 and 1008 differ, so no request goes out and the
// shake is the only reply the player gets.
TEST_F(GameBattleActionsTest, ADropOnAPetOfAnotherKindSendsNothingAndShakesTheOfferHome) {
  auto* page = StartRound({Pet("a5", 1008, 5)}, {Pet("s5", 1007, 5)}, {});
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kShop, 5) + " " + At(kArmy, 5)), 0);
  EXPECT_TRUE(SentAfter(seen, 0).empty());
  auto& offer = *page->shop.At(5);
  // The view itself is home at once. The shake runs on the icon's transform, so it does not
  // disturb this position.
  EXPECT_EQ(offer.goRoot->transform().position(), page->shop.Home(5));
  EXPECT_TRUE(Seen(offer.goRoot));
  EXPECT_GT(engine::tween::Tweens::runningCount(&offer.img_icon->gameObject()->transform()), 0) << "a short shake";
  // After 40 frames the shake must have ended by itself.
  Frames(40);
  EXPECT_EQ(engine::tween::Tweens::runningCount(&offer.img_icon->gameObject()->transform()), 0);
}

// Slots count from 1, so 0 and one past the end have no view. The army and shop rows have five
// slots and the goods row two; the test then uses each last slot in a real action.
TEST_F(GameBattleActionsTest, TheLastSlotOfEachRowTakesPartAndOnePastItIsNoSlot) {
  auto* page = StartRound({}, {Pet("s5", 1003, 5)}, {Pet("g2", 2001, 2)});
  for (auto* row : {&page->army, &page->shop}) {
    EXPECT_NE(row->At(5), nullptr);
    EXPECT_EQ(row->At(6), nullptr);
    EXPECT_EQ(row->At(0), nullptr);
  }
  EXPECT_NE(page->food.At(2), nullptr);
  EXPECT_EQ(page->food.At(3), nullptr);
  EXPECT_FALSE(page->food.Holds(3));
  // Shop slot 5 bought into army slot 5.
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kShop, 5) + " " + At(kArmy, 5)), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  // Both numbers are 5, so neither end of the purchase stops a slot short.
  EXPECT_EQ(Body<Shopping>(sent[1]).slot(), 5u);
  EXPECT_EQ(Body<Shopping>(sent[1]).index(), 5u);
  // Army slot 5 in the formation, goods slot 2 selectable.
  PlayerPets pets;
  (*pets.mutable_pets())[5] = Pet("a5", 1003, 5);
  Receive(Protocol::S2C_PLAYER_PETS, pets);
  // The formation is read from the views, so the pet from the update must already be drawn in slot
  // 5.
  EXPECT_EQ(page->GetArmySlot(), (Formation{{"a5", 5}}));
  page->OnSlotClick(page->food, 2);
  EXPECT_EQ(page->food.selected, 2);
  // A slot that does not exist still clears the old selection and puts none in its place.
  page->OnSlotClick(page->food, 3);
  EXPECT_FALSE(page->food.selected);
}

}  // namespace
}  // namespace recruit
