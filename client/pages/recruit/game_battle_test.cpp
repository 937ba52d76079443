#include "client/pages/recruit/game_battle.h"

#include <gtest/gtest.h>

#include "client/pages/lobby/game_setting.h"
#include "client/pages/recruit/recruit_test_support.h"
#include "client/ui/count_down_time.h"
#include "engine/core/engine.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace recruit {
namespace {

using net::Protocol;
using testing::Pet;
using testing::SpriteName;
using Formation = std::map<std::string, std::uint32_t>;

constexpr const char* kArmy = "game.game_battle:_block_army/item";
constexpr const char* kShop = "game.game_battle:_block_shop/item";
constexpr const char* kFood = "game.game_battle:_block_food/item";

std::string At(const char* row, int k) { return std::string(row) + std::to_string(k); }

Formation FormationOf(const PetsFormation& message) { return {message.pets().begin(), message.pets().end()}; }

// Active pooled light effects (experience, reborn) and where they stand.
std::vector<engine::Vector3> LightEffects() {
  std::vector<engine::Vector3> at;
  for (const auto& root : engine::Engine::persistentRoots()) {
    if (root->name() == "CFX3_Hit_Light_C_Air(Clone)" && root->activeSelf()) at.push_back(root->transform().position());
  }
  return at;
}

bool NearXY(engine::Vector3 a, engine::Vector3 b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; }

engine::Vector3 IconAt(const GameBattleSlot& slot) { return slot.img_icon->gameObject()->transform().position(); }

class GameBattleTest : public testing::RecruitFixture {};

TEST_F(GameBattleTest, ViewHoldsEveryPathAndTheRowsAreBuilt) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1002, 1)}, {Pet("g1", 2001, 1)});
  ASSERT_NE(page, nullptr);
  for (const auto& widget : page->Widgets()) EXPECT_NE(*widget.member, nullptr) << widget.path;
  EXPECT_NE(page->cdt, nullptr);
  for (int k = 1; k <= 5; ++k) {
    ASSERT_NE(page->slotArmy[k], nullptr);
    ASSERT_NE(page->slotShop[k], nullptr);
    EXPECT_EQ(page->slotArmy[k]->oriPos, page->armyPos[k]);
    // Home positions come from the laid-out row: neighbours are apart.
    if (k > 1) {
      EXPECT_GT(page->armyPos[k].x - page->armyPos[k - 1].x, 1.0f) << k;
    }
    EXPECT_EQ(page->armyPos[k], page->block_army->Find("item" + std::to_string(k))->transform().position());
  }
  EXPECT_EQ(page->slotArmy[0], nullptr);
  EXPECT_TRUE(page->slotArmy[1]->goRoot->activeSelf());
  EXPECT_FALSE(page->slotArmy[2]->goRoot->activeSelf());
  EXPECT_EQ(page->entityList.at("a1"), page->slotArmy[1].get());
  EXPECT_EQ(page->entityList.at("g1"), page->slotFood[1].get());
  EXPECT_FALSE(MaskShown()) << "the session messages after the turn start close the mask";
}

TEST_F(GameBattleTest, ResourceBarShowsTheSessionAndTheHealthLossByRound) {
  const std::pair<std::uint32_t, const char*> rounds[] = {{1, "1"}, {2, "1"}, {3, "2"}, {4, "2"}, {5, "3"}, {12, "3"}};
  auto* page = StartRound({}, {}, {});
  for (const auto& [round, loss] : rounds) {
    PlayerInfo info;
    info.set_guid("me");
    info.set_coin(7);
    info.set_health(5);
    info.set_wins(7);
    info.set_round(round);
    Receive(Protocol::S2C_PLAYER_INFO, info);
    EXPECT_EQ(page->txt_cut->text(), loss) << round;
  }
  EXPECT_EQ(page->txt_star->text(), "7/10");
  EXPECT_EQ(page->txt_gold->text(), "7");
  EXPECT_EQ(page->txt_hp->text(), "5");
  EXPECT_FALSE(MaskShown());
  // No info yet is an empty guid: the bar stays as it was.
  Receive(Protocol::S2C_PLAYER_INFO, PlayerInfo());
  EXPECT_EQ(page->txt_gold->text(), "7");
}

TEST_F(GameBattleTest, DraggingAnArmyPetToAnEmptySlotMovesItAndSendsTheFormation) {
  auto* page = StartRound({Pet("a2", 1001, 2)}, {}, {});
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kArmy, 2) + " " + At(kArmy, 4)), 0);
  EXPECT_FALSE(page->slotArmy[2]->goRoot->activeSelf());
  EXPECT_FALSE(page->slotArmy[2]->pet);
  ASSERT_TRUE(page->slotArmy[4]->pet);
  EXPECT_EQ(page->slotArmy[4]->pet->guid(), "a2");
  EXPECT_EQ(page->slotArmy[4]->goRoot->transform().position(), page->armyPos[4]);
  auto sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_FORMATION);
  EXPECT_EQ(FormationOf(Body<PetsFormation>(sent[0])), (Formation{{"a2", 4}}));
  EXPECT_EQ(page->curSelectArmy, -1);
}

TEST_F(GameBattleTest, DraggingOntoAnotherKindSwapsAndLiveCommandsFollowTheSwap) {
  auto* page = StartRound({Pet("a2", 1001, 2), Pet("a4", 1002, 4)}, {}, {});
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kArmy, 2) + " " + At(kArmy, 4)), 0);
  EXPECT_EQ(page->slotArmy[2]->pet->guid(), "a4");
  EXPECT_EQ(page->slotArmy[4]->pet->guid(), "a2");
  auto sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FormationOf(Body<PetsFormation>(sent[0])), (Formation{{"a4", 2}, {"a2", 4}}));

  RecordCmd faint;
  faint.set_cmd("reborn");
  faint.set_args(R"({"pet":{"guid":"a2","id":1001,"tmpatk":9,"tmphealth":9,"slot":4}})");
  Receive(Protocol::S2C_CHESS_CMD, faint);
  EXPECT_EQ(page->slotArmy[4]->txt_attack->text(), "9") << "the command reached the pet's new slot";
  auto effects = LightEffects();
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(NearXY(effects[0], IconAt(*page->slotArmy[4])));
}

TEST_F(GameBattleTest, DroppingOnThePetsOwnKindMergesAndTheDraggedPetGoesHome) {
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
  EXPECT_EQ(page->slotArmy[2]->goRoot->transform().position(), page->armyPos[2]);
  EXPECT_TRUE(MaskShown());

  // A refused merge (answer code, or the error message) redraws the army.
  page->slotArmy[2]->SetActive(false);
  Receive(Protocol::C2S_PET_LEVELUP, Shopping(), 1);
  EXPECT_FALSE(MaskShown());
  EXPECT_TRUE(page->slotArmy[2]->goRoot->activeSelf());
  page->slotArmy[4]->SetActive(false);
  ErrCode error;
  error.set_code(2);
  error.set_netid(Protocol::C2S_PET_LEVELUP);
  Receive(Protocol::S2C_ERROR_CODE, error);
  EXPECT_TRUE(page->slotArmy[4]->goRoot->activeSelf());
}

TEST_F(GameBattleTest, ReleasingOverTheOwnSlotOrOutsideEverySlotSendsNothing) {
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
  EXPECT_EQ(page->slotArmy[2]->goRoot->transform().position(), page->armyPos[2]);
  EXPECT_TRUE(page->slotArmy[2]->goRoot->activeSelf());
  EXPECT_EQ(page->slotShop[1]->goRoot->transform().position(), page->shopPos[1]);
  EXPECT_TRUE(page->slotShop[1]->goRoot->activeSelf());
  EXPECT_EQ(page->curSelectArmy, -1);
  EXPECT_EQ(page->curSelectShop, -1);
}

TEST_F(GameBattleTest, AShopPetBuysOntoItsKindOrAnEmptySlotAndFliesBackFromAnotherKind) {
  auto* page = StartRound({Pet("a1", 1007, 1), Pet("a2", 1008, 2)}, {Pet("s3", 1007, 3)}, {});
  auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kShop, 3) + " " + At(kArmy, 2)), 0);
  EXPECT_TRUE(SentAfter(seen, 0).empty()) << "kind 7 on kind 8";
  EXPECT_TRUE(page->slotShop[3]->goRoot->activeSelf());
  EXPECT_EQ(page->slotShop[3]->goRoot->transform().position(), page->shopPos[3]);

  seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kShop, 3) + " " + At(kArmy, 1)), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_FORMATION);
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_BUY);
  const auto buy = Body<Shopping>(sent[1]);
  EXPECT_EQ(buy.guid(), "s3");
  EXPECT_EQ(buy.slot(), 1u);
  EXPECT_EQ(buy.index(), 3u);
  EXPECT_FALSE(page->slotShop[3]->goRoot->activeSelf()) << "hidden until the answer";
  EXPECT_NE(std::find(ui_.sounds.begin(), ui_.sounds.end(), "goumai_pet"), ui_.sounds.end());

  // Refused: the answer puts the shop row back.
  Receive(Protocol::C2S_CHESS_BUY, Shopping(), 7);
  EXPECT_TRUE(page->slotShop[3]->goRoot->activeSelf());
  EXPECT_FALSE(MaskShown());
  // Refused through the error message: the same.
  page->slotShop[3]->SetActive(false);
  ErrCode error;
  error.set_code(7);
  error.set_netid(Protocol::C2S_CHESS_BUY);
  Receive(Protocol::S2C_ERROR_CODE, error);
  EXPECT_TRUE(page->slotShop[3]->goRoot->activeSelf());
}

TEST_F(GameBattleTest, SelectingAShopPetThenClickingAnEmptyArmySlotBuysIt) {
  auto* page = StartRound({}, {Pet("s2", 1003, 2)}, {});
  const auto seen = SentCount();
  ASSERT_EQ(Script("click " + At(kShop, 2)), 0);
  EXPECT_EQ(page->curSelectShop, 2);
  EXPECT_TRUE(page->slotShop[2]->item_select->activeSelf());
  EXPECT_TRUE(page->block_tip->activeSelf());
  EXPECT_TRUE(page->bt_freeze->activeSelf());
  ASSERT_EQ(Script("click " + At(kArmy, 3)), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_BUY);
  EXPECT_EQ(Body<Shopping>(sent[1]).slot(), 3u);
  EXPECT_EQ(Body<Shopping>(sent[1]).index(), 2u);
  EXPECT_EQ(page->curSelectShop, -1);
}

TEST_F(GameBattleTest, TheFreezeRequestCarriesOnlyTheGuidAndTheSoundSaysWhichWay) {
  auto* page = StartRound({}, {Pet("s1", 1003, 1)}, {Pet("g2", 2002, 2)});
  auto seen = SentCount();
  ASSERT_EQ(Script("click " + At(kShop, 1) + "\nclick game.game_battle:_bt_freeze"), 0);
  auto sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_FREEZE);
  Shopping expected;
  expected.set_guid("s1");
  EXPECT_EQ(sent[0].body, net::NetworkBridge::Encode(expected));
  EXPECT_EQ(ui_.sounds.back(), "dongjie");

  FreezeList frozen;
  (*frozen.mutable_list())["s1"] = 1;
  Receive(Protocol::S2C_CHESS_FREEZE, frozen);
  EXPECT_TRUE(page->slotShop[1]->IsFreeze());
  EXPECT_FALSE(MaskShown());
  EXPECT_EQ(SpriteName(page->img_freeze), "jiedong");
  seen = SentCount();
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

TEST_F(GameBattleTest, TheTipShowsTheTablesTexts) {
  auto* page = StartRound({Pet("a1", 1001, 1, 2, 2, 3), Pet("a2", 1001, 2, 2, 2, 2)}, {}, {Pet("g1", 2002, 1)});
  const auto& tables = config::TableManager::Instance()->Config();
  ASSERT_EQ(Script("click " + At(kArmy, 1)), 0);
  EXPECT_TRUE(page->block_tip->activeSelf());
  EXPECT_EQ(page->txt_name->text(), tables.TbPetAttr().Get(10013).Name());
  EXPECT_EQ(page->txt_desc->text(), tables.TbPetAttr().Get(10013).Dese()) << "no second line without a skill";
  EXPECT_EQ(SpriteName(page->img_quality), "12011");
  EXPECT_TRUE(page->bt_sell->activeSelf());

  auto withSkill = Pet("a2", 1001, 2, 2, 2, 2);
  withSkill.set_skill(2002);
  page->RefreshTip(GameBattle::kPetConfig, withSkill);
  EXPECT_EQ(page->txt_desc->text(), tables.TbPetAttr().Get(10012).Dese() + "\n" + tables.TbPropAttr().Get(2002).Dese());

  ASSERT_EQ(Script("click " + At(kFood, 1)), 0);
  EXPECT_EQ(page->txt_name->text(), tables.TbPropAttr().Get(2002).Name());
  EXPECT_FALSE(page->bt_sell->activeSelf());
  // The background clears every selection.
  ASSERT_EQ(Script("click-at 960 1000"), 0);
  EXPECT_EQ(page->curSelectFood, -1);
  EXPECT_FALSE(page->block_tip->activeSelf());
}

TEST_F(GameBattleTest, SellRollAndEndTurnSendTheirRequests) {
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
  EXPECT_EQ(sell.pet().id(), 0u) << "only guid and slot";
  Receive(Protocol::C2S_CHESS_SELL, PlayerPet());
  EXPECT_FALSE(MaskShown());
  // Pressing again with nothing selected sends nothing.
  seen = SentCount();
  page->OnClickBtnSell();
  EXPECT_TRUE(SentAfter(seen, 0).empty());

  ASSERT_EQ(Script("click game.game_battle:_bt_roll"), 0);
  sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_ROLL);
  EXPECT_TRUE(sent[0].body.empty());
  Receive(Protocol::C2S_CHESS_ROLL, Shopping(), 0);

  seen = SentCount();
  ASSERT_EQ(Script("click game.game_battle:_bt_turn"), 0);
  sent = SentAfter(seen, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, Protocol::C2S_CHESS_ENDTURN);
  EXPECT_EQ(FormationOf(Body<PetsFormation>(sent[0])), (Formation{{"a1", 1}, {"a3", 3}}));
  EXPECT_TRUE(page->block_look->activeSelf());
  // A refused end of turn takes the blocker down again.
  Receive(Protocol::C2S_CHESS_ENDTURN, PetsFormation(), 3);
  EXPECT_FALSE(page->block_look->activeSelf());
  EXPECT_FALSE(MaskShown());
}

TEST_F(GameBattleTest, TheEndTurnBlockerComesDownAtTheNextTurnStartOfAShownPage) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {});
  page->OnBtTurnClick();
  EXPECT_TRUE(page->block_look->activeSelf());
  Receive(Protocol::C2S_CHESS_ENDTURN, PetsFormation());
  StartTurn turn;
  turn.set_remain_time(30);
  turn.set_round(2);
  Receive(Protocol::S2C_CHESS_STARTTURN, turn);
  EXPECT_TRUE(page->isOpening);
  EXPECT_FALSE(page->block_look->activeSelf());
}

TEST_F(GameBattleTest, AGoodsSlotWhoseKeyDisappearsIsHiddenAndSelectsNothing) {
  auto* page = StartRound({}, {}, {Pet("g1", 2001, 1), Pet("g2", 2002, 2)});
  EXPECT_TRUE(page->slotFood[2]->goRoot->activeSelf());
  ShopAll all;
  (*all.mutable_goods())[1] = Pet("g1", 2001, 1);
  Receive(Protocol::S2C_SHOP_UPDATE, all);
  EXPECT_FALSE(page->slotFood[2]->goRoot->activeSelf());
  EXPECT_FALSE(page->SlotValuable(common::SlotType::Food, 2));
  page->OnFoodClick(2);
  EXPECT_EQ(page->curSelectFood, -1);
}

// Every roll brings pets of new guids; the page finds only the pets it shows, however many came.
TEST_F(GameBattleTest, PetsThatLeftTheShopAreNoLongerFoundThroughIt) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1002, 1)}, {Pet("g1", 2001, 1)});
  for (int roll = 0; roll < 50; ++roll) {
    ShopAll all;
    for (std::uint32_t k = 1; k <= 5; ++k) {
      (*all.mutable_pets())[k] = Pet("r" + std::to_string(roll) + "-" + std::to_string(k), 1002, k);
    }
    (*all.mutable_goods())[1] = Pet("g" + std::to_string(roll), 2001, 1);
    Receive(Protocol::S2C_SHOP_UPDATE, all);
  }
  EXPECT_EQ(page->entityList.size(), 7u);  // one army pet, five offers, one goods
  EXPECT_EQ(page->entityList.at("r49-3"), page->slotShop[3].get());
  EXPECT_EQ(page->entityList.at("a1"), page->slotArmy[1].get());
  EXPECT_EQ(page->entityList.count("r48-3") + page->entityList.count("s1"), 0u);
}

TEST_F(GameBattleTest, GoodsCommandsLightTheirTargetsAndTheWholeShop) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1002, 1), Pet("s4", 1003, 4)}, {});
  RecordCmd goods;
  goods.set_cmd("goods");
  goods.set_args(R"({"targets":["-88"]})");
  Receive(Protocol::S2C_CHESS_CMD, goods);
  auto effects = LightEffects();
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_TRUE(NearXY(effects[0], IconAt(*page->slotShop[1])) || NearXY(effects[1], IconAt(*page->slotShop[1])));
  EXPECT_TRUE(NearXY(effects[0], IconAt(*page->slotShop[4])) || NearXY(effects[1], IconAt(*page->slotShop[4])));
  for (const auto& at : effects) EXPECT_FLOAT_EQ(at.z, 95);

  goods.set_args(R"({"targets":["a1","nobody"]})");
  Receive(Protocol::S2C_CHESS_CMD, goods);
  effects = LightEffects();
  ASSERT_EQ(effects.size(), 3u);
}

TEST_F(GameBattleTest, ASkillRunsEachEffectForEveryTargetBeforeTheNext) {
  // The source is the last target: effect 2 of the first target reads the source's attack
  // after effect 1 raised it only if every target got effect 1 first.
  auto* page = StartRound({Pet("a1", 1001, 1, 1, 1), Pet("a2", 1002, 2, 1, 1), Pet("src", 1003, 3, 2, 2)}, {}, {});
  RecordCmd skill;
  skill.set_cmd("skill");
  skill.set_args(R"({"from":"src","targets":["a1","ghost","a2","src"],"effs":[[4,1],[12,9005,1]]})");
  Receive(Protocol::S2C_CHESS_CMD, skill);
  EXPECT_EQ(page->slotArmy[1]->txt_attack->text(), "5");
  EXPECT_EQ(page->slotArmy[2]->txt_attack->text(), "5");
  EXPECT_EQ(page->slotArmy[3]->txt_attack->text(), "6");
  EXPECT_TRUE(ui_.log->Contains("没有包含这个keyghost"));
}

TEST_F(GameBattleTest, BadLiveCommandsAreIgnoredDroppedOrSkipped) {
  auto* page = StartRound({Pet("a1", 1001, 1, 3, 3)}, {}, {});
  const std::pair<const char*, const char*> commands[] = {
      {"dance", R"({"to":"a1"})"},
      {"faint", "not json"},
      {"faint", R"({"to":"nobody"})"},
      {"reborn", R"({"slot":2})"},
      {"summon", R"({"pet":{"guid":"x","slot":9}})"},
      {"summon", R"({"pet":{"guid":"x","slot":0}})"},
      {"skill", R"({"from":"a1","targets":{},"effs":[[4,5]]})"},
      {"skill", R"({"from":"nobody","targets":["a1"],"effs":[[4,5]]})"},
      {"skill", R"({"from":"a1","targets":["a1"],"effs":{}})"},
      {"skill", R"({"from":"a1","targets":["a1"],"effs":[[4]]})"},
      {"goods", R"({"targets":[3]})"},
  };
  for (const auto& [name, args] : commands) {
    RecordCmd command;
    command.set_cmd(name);
    command.set_args(args);
    Receive(Protocol::S2C_CHESS_CMD, command);
  }
  EXPECT_EQ(page->slotArmy[1]->txt_attack->text(), "3");
  EXPECT_TRUE(ui_.log->Contains("GameBattle : {\"from\":\"a1\",\"targets\":[],\"effs\":[[4,5]]}"));
  EXPECT_TRUE(ui_.log->Contains("pet.slot 9 is not a slot number"));
  EXPECT_TRUE(LightEffects().empty());
}

TEST_F(GameBattleTest, ServerSlotNumbersOutsideTheRowAreSkipped) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {});
  PlayerPet bought;
  *bought.mutable_pet() = Pet("a9", 1001, 9);
  Receive(Protocol::S2C_PLAYER_PET, bought);
  _Pet exp = Pet("a0", 1001, 0);
  Receive(Protocol::S2C_PET_EXP, exp);
  Receive(Protocol::S2C_PET_LEVELUP, exp);
  EXPECT_TRUE(ui_.log->Contains("pet.slot 9 is not a slot number"));
  EXPECT_TRUE(ui_.log->Contains("slot 0 is not a slot number"));
  EXPECT_TRUE(page->slotArmy[1]->goRoot->activeSelf());
  _Pet good = Pet("a1", 1001, 1);
  good.set_experience(1);
  Receive(Protocol::S2C_PET_EXP, good);
  ASSERT_EQ(LightEffects().size(), 1u);
}

TEST_F(GameBattleTest, ARefusedGoodsUseRedrawsTheGoodsRow) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {Pet("g1", 2001, 1)});
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag " + At(kFood, 1) + " " + At(kArmy, 1)), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_USEGOODS);
  EXPECT_EQ(Body<Shopping>(sent[1]).guid(), "g1");
  EXPECT_EQ(Body<Shopping>(sent[1]).slot(), 1u);
  EXPECT_FALSE(page->slotFood[1]->goRoot->activeSelf());
  Receive(Protocol::C2S_CHESS_USEGOODS, Shopping(), 4);
  EXPECT_TRUE(page->slotFood[1]->goRoot->activeSelf());
  EXPECT_FALSE(MaskShown());
  page->slotFood[1]->SetActive(false);
  ErrCode error;
  error.set_code(7);
  error.set_netid(Protocol::C2S_CHESS_USEGOODS);
  Receive(Protocol::S2C_ERROR_CODE, error);
  EXPECT_TRUE(page->slotFood[1]->goRoot->activeSelf());
  // Goods on an empty army slot go home and send nothing.
  const auto after = SentCount();
  ASSERT_EQ(Script("drag " + At(kFood, 1) + " " + At(kArmy, 5)), 0);
  EXPECT_TRUE(SentAfter(after, 0).empty());
  EXPECT_TRUE(page->slotFood[1]->goRoot->activeSelf());
}

TEST_F(GameBattleTest, CountdownAndTierNoticeFollowEachTurnStart) {
  auto* page = StartRound({}, {}, {}, 3);
  EXPECT_EQ(page->txt_turn->text(), "3");
  EXPECT_TRUE(page->bt_level->activeSelf());
  EXPECT_EQ(SpriteName(page->img_level), "12012");
  page->OnBtLevelClick();
  EXPECT_FALSE(page->bt_level->activeSelf());

  StartTurn turn;
  turn.set_remain_time(75);
  turn.set_round(4);
  Receive(Protocol::S2C_CHESS_STARTTURN, turn);
  EXPECT_FALSE(page->bt_level->activeSelf());
  turn.set_round(5);
  Receive(Protocol::S2C_CHESS_STARTTURN, turn);
  EXPECT_TRUE(page->bt_level->activeSelf());
  EXPECT_EQ(SpriteName(page->img_level), "12013");

  auto* text = page->txt_matchCountDown->GetComponent<engine::Text>();
  ui::UIManager::Instance()->ClosePage(ui::UIPanleName::game_battle);
  ui::UIManager::Instance()->OpenPage(ui::UIPanleName::game_battle, true);
  Frames(10);
  EXPECT_EQ(text->text(), "01:14");
  Frames(800);
  EXPECT_EQ(text->text(), "00:00");
  Frames(20);
  EXPECT_EQ(text->text(), "00:00");
}

TEST_F(GameBattleTest, TheBattlePageOpensHalfASecondAfterTheRecordWhileTheMaskIsUp) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {});
  ui::UIManager::Instance()->OpenWaitPage();
  Receive(Protocol::S2C_CHESS_ENDOFBATTLE, BattleCmds());
  EXPECT_TRUE(ui_.log->Contains("进入战斗界面"));
  Frames(4);
  EXPECT_TRUE(page->isOpening);
  EXPECT_TRUE(MaskShown());
  Frames(2);
  EXPECT_FALSE(page->isOpening);
  ASSERT_NE(battle_, nullptr);
  EXPECT_TRUE(battle_->isOpening);
  EXPECT_FALSE(MaskShown());
}

TEST_F(GameBattleTest, RefreshLeavesNoSelectionOrHoverFromADragCutShort) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1002, 1)}, {});
  page->OnShopBeginDrag(1);
  page->curHoverArmy = 1;
  page->SetArmyHover();
  ui::UIManager::Instance()->OpenPage(ui::UIPanleName::game_battle, true);
  EXPECT_EQ(page->curSelectShop, -1);
  EXPECT_EQ(page->curHoverArmy, -1);
  EXPECT_FALSE(page->slotArmy[1]->item_hover->activeSelf());
  EXPECT_FALSE(page->slotShop[1]->item_select->activeSelf());
  EXPECT_EQ(page->slotShop[1]->goRoot->transform().position(), page->shopPos[1]);
}

TEST_F(GameBattleTest, HoverLightsArmySlotsUnderADraggedShopPetOnly) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1001, 1)}, {});
  ASSERT_EQ(Script("hover " + At(kShop, 1)), 0);
  EXPECT_FALSE(page->slotShop[1]->item_hover->activeSelf()) << "a pointer over the shop suppresses hover";
  ASSERT_EQ(Script("hover " + At(kArmy, 1)), 0);
  EXPECT_TRUE(page->slotArmy[1]->item_hover->activeSelf());
  // A shop pet held over army pet 1: the view follows the pointer and the drop target is lit.
  const auto seen = SentCount();
  ASSERT_EQ(Script("drag-hold " + At(kShop, 1) + " " + At(kArmy, 1)), 0);
  EXPECT_EQ(page->curSelectShop, 1);
  EXPECT_TRUE(page->slotArmy[1]->item_hover->activeSelf()) << "the drop target stays lit under a shop pet";
  EXPECT_NEAR(page->slotShop[1]->goRoot->transform().position().x, page->armyPos[1].x, 0.05f);
  EXPECT_TRUE(SentAfter(seen, 0).empty());
  ASSERT_EQ(Script("release"), 0);
  auto sent = SentAfter(seen, 2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].id, Protocol::C2S_CHESS_BUY);
}

TEST_F(GameBattleTest, AGiveUpAnswerClosesThePagesOnlyWhenItSucceeds) {
  auto* page = StartRound({}, {}, {});
  auto* manager = ui::UIManager::Instance();
  manager->OpenPage(ui::UIPanleName::game_setting);
  manager->OpenWaitPage();
  Receive(Protocol::C2S_CHESS_GIVEUP, Shopping(), 5);
  EXPECT_FALSE(MaskShown());
  EXPECT_TRUE(page->isOpening);
  EXPECT_TRUE(manager->Find(ui::UIPanleName::game_setting)->isOpening);
  manager->OpenWaitPage();
  Receive(Protocol::C2S_CHESS_GIVEUP, Shopping(), 0);
  EXPECT_FALSE(MaskShown());
  EXPECT_FALSE(page->isOpening);
  EXPECT_FALSE(manager->Find(ui::UIPanleName::game_setting)->isOpening);
}

}  // namespace
}  // namespace recruit
