/*
 * Drives the whole recruit page through server messages and button handlers, then checks its rows,
 * resource bar, notices, mask and log. StartRound brings the page to a running turn; Receive then
 * delivers one message, and Frames lets timers and tweens advance where a result takes time. State
 * carries over between the steps of a test, so the order of messages matters, above all for the
 * tier notice and for effects that are counted cumulatively.
 */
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
// The fixture's helpers: placeholders, pets, what a player sees.
using namespace recruit::testing;  // NOLINT
using Formation = std::map<std::string, std::uint32_t>;

class GameBattleTest : public testing::RecruitFixture {};

TEST_F(GameBattleTest, ViewHoldsEveryPathAndTheRowsAreBuilt) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1002, 1)}, {Pet("g1", 2001, 1)});
  ASSERT_NE(page, nullptr);
  // A widget whose path is not in the view stays null, and the failure text names that path.
  for (const auto& widget : page->Widgets()) EXPECT_NE(*widget.member, nullptr) << widget.path;
  EXPECT_NE(page->cdt, nullptr);
  for (int k = 1; k <= 5; ++k) {
    ASSERT_NE(page->army.At(k), nullptr);
    ASSERT_NE(page->shop.At(k), nullptr);
    EXPECT_EQ(page->army.At(k)->oriPos, page->army.Home(k));
    // Home positions come from the laid-out row: neighbours are apart.
    if (k > 1) {
      // Were the rows read before layout, the homes could coincide; a gap above 1 between
      // neighbours rules that out.
      EXPECT_GT(page->army.Home(k).x - page->army.Home(k - 1).x, 1.0f) << k;
    }
    EXPECT_EQ(page->army.Home(k), page->block_army->Find("item" + std::to_string(k))->transform().position());
  }
  // Slots count from 1, so 0 gives null instead of the first view.
  EXPECT_EQ(page->army.At(0), nullptr);
  EXPECT_TRUE(page->army.At(1)->goRoot->activeSelf());
  EXPECT_FALSE(page->army.At(2)->goRoot->activeSelf());
  // The guid map must point to the very views in the rows, as commands reach a slot only through
  // it.
  EXPECT_EQ(page->entityList.at("a1"), page->army.At(1));
  EXPECT_EQ(page->entityList.at("g1"), page->food.At(1));
  EXPECT_FALSE(MaskShown()) << "the session messages after the turn start close the mask";
}

TEST_F(GameBattleTest, ResourceBarShowsTheSessionAndTheHealthLossByRound) {
  // Each pair is a round and the health lost in it: 1 for rounds 1 and 2, 2 for 3 and 4, 3 from
  // round 5 on. Both sides of each step are tried, and round 12 shows that the loss does not go on
  // growing.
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
  // The wins are shown against a goal of ten.
  EXPECT_EQ(page->txt_star->text(), "7/10");
  EXPECT_EQ(page->txt_gold->text(), "7");
  EXPECT_EQ(page->txt_hp->text(), "5");
  EXPECT_FALSE(MaskShown());
  // No info yet is an empty guid: the bar stays as it was.
  Receive(Protocol::S2C_PLAYER_INFO, PlayerInfo());
  EXPECT_EQ(page->txt_gold->text(), "7");
}

TEST_F(GameBattleTest, TheEndTurnBlockerComesDownAtTheNextTurnStartOfAShownPage) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {});
  // Ending the turn raises the blocker, which must then be lowered by a start of turn even though
  // the page was never closed.
  page->OnBtTurnClick();
  EXPECT_TRUE(page->block_look->activeSelf());
  // The answer to the end of turn comes under the same protocol id as the request.
  Receive(Protocol::C2S_CHESS_ENDTURN, PetsFormation());
  StartTurn turn;
  turn.set_remain_time(30);
  turn.set_round(2);
  Receive(Protocol::S2C_CHESS_STARTTURN, turn);
  EXPECT_TRUE(page->isOpening);
  EXPECT_FALSE(page->block_look->activeSelf());
}

TEST_F(GameBattleTest, GoodsCommandsLightTheirTargetsAndTheWholeShop) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {Pet("s1", 1002, 1), Pet("s4", 1003, 4)}, {});
  RecordCmd goods;
  goods.set_cmd("goods");
  // "-88" is the target that stands for the whole shop. Slots 1 and 4 are filled, so two effects
  // are expected and the empty slots add none.
  goods.set_args(R"({"targets":["-88"]})");
  Receive(Protocol::S2C_CHESS_CMD, goods);
  auto effects = LightEffects();
  ASSERT_EQ(effects.size(), 2u);
  // The order in which the effects are found is left open, so either may be the one at slot 1 as
  // long as both places are covered.
  EXPECT_TRUE(NearXY(effects[0], IconAt(*page->shop.At(1))) || NearXY(effects[1], IconAt(*page->shop.At(1))));
  EXPECT_TRUE(NearXY(effects[0], IconAt(*page->shop.At(4))) || NearXY(effects[1], IconAt(*page->shop.At(4))));
  for (const auto& at : effects) EXPECT_FLOAT_EQ(at.z, 95);

  goods.set_args(R"({"targets":["a1","nobody"]})");
  Receive(Protocol::S2C_CHESS_CMD, goods);
  effects = LightEffects();
  // The two earlier effects are still counted: a1 adds the third, and the unknown guid adds
  // nothing.
  ASSERT_EQ(effects.size(), 3u);
}

TEST_F(GameBattleTest, ASkillRunsEachEffectForEveryTargetBeforeTheNext) {
  // The source is the last target: effect 2 of the first target reads the source's attack
  // after effect 1 raised it only if every target got effect 1 first.
  auto* page = StartRound({Pet("a1", 1001, 1, 1, 1), Pet("a2", 1002, 2, 1, 1), Pet("src", 1003, 3, 2, 2)}, {}, {});
  RecordCmd skill;
  skill.set_cmd("skill");
  // Effect [4,1] raises the attacks from 1, 1, 2 to 2, 2, 3. The second effect then adds the
  // source's 3 to each, giving 5, 5 and 6. Run target by target, it would still see the source at
  // 2 and leave a1 and a2 at 4.
  skill.set_args(R"({"from":"src","targets":["a1","ghost","a2","src"],"effs":[[4,1],[12,9005,1]]})");
  Receive(Protocol::S2C_CHESS_CMD, skill);
  EXPECT_EQ(page->army.At(1)->txt_attack->text(), "5");
  EXPECT_EQ(page->army.At(2)->txt_attack->text(), "5");
  EXPECT_EQ(page->army.At(3)->txt_attack->text(), "6");
  // The unknown guid is logged and skipped; a2 and src after it in the list still got their
  // effects.
  EXPECT_TRUE(ui_.log->Contains("没有包含这个keyghost"));
}

TEST_F(GameBattleTest, BadLiveCommandsAreIgnoredDroppedOrSkipped) {
  auto* page = StartRound({Pet("a1", 1001, 1, 3, 3)}, {}, {});
  // Each entry breaks one thing: an unknown command, text that does not parse, an unknown guid, a
  // missing pet, a slot beyond either end of the row, no targets, an unknown source, no effects,
  // an effect without its value, and a target that is not a string.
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
  // The attack a1 started with: none of the skill entries may have changed it.
  EXPECT_EQ(page->army.At(1)->txt_attack->text(), "3");
  // The targets were sent as {} and are logged as [], which shows that the text is rewritten
  // before it is parsed.
  EXPECT_TRUE(ui_.log->Contains("GameBattle : {\"from\":\"a1\",\"targets\":[],\"effs\":[[4,5]]}"));
  EXPECT_TRUE(ui_.log->Contains("pet.slot 9 is not a slot number"));
  EXPECT_TRUE(LightEffects().empty());
}

TEST_F(GameBattleTest, ServerSlotNumbersOutsideTheRowAreSkipped) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {});
  // Slot numbers also arrive in messages other than commands; a bought pet, experience and
  // level-up are tried here with numbers on both sides of the row.
  PlayerPet bought;
  *bought.mutable_pet() = Pet("a6", 1001, 6);
  Receive(Protocol::S2C_PLAYER_PET, bought);
  EXPECT_TRUE(ui_.log->Contains("pet.slot 6 is not a slot number"));
  *bought.mutable_pet() = Pet("a9", 1001, 9);
  Receive(Protocol::S2C_PLAYER_PET, bought);
  _Pet exp = Pet("a0", 1001, 0);
  Receive(Protocol::S2C_PET_EXP, exp);
  Receive(Protocol::S2C_PET_LEVELUP, exp);
  EXPECT_TRUE(ui_.log->Contains("pet.slot 9 is not a slot number"));
  EXPECT_TRUE(ui_.log->Contains("slot 0 is not a slot number"));
  // The skipped messages left the filled slot as it was.
  EXPECT_TRUE(page->army.At(1)->goRoot->activeSelf());
  // Slot 5, the last of the row, is one.
  _Pet good = Pet("a1", 1001, 5);
  good.set_experience(1);
  // The guid is that of the pet in slot 1, but the effect is expected at slot 5: this message is
  // routed by its slot number.
  Receive(Protocol::S2C_PET_EXP, good);
  const auto effects = LightEffects();
  ASSERT_EQ(effects.size(), 1u);
  // A single effect in all also proves that the rejected messages before it lit none.
  EXPECT_TRUE(NearXY(effects[0], IconAt(*page->army.At(5))));
}

TEST_F(GameBattleTest, CountdownAndTierNoticeFollowEachTurnStart) {
  // The fourth argument is the round. The notice appears at round 3 with sprite "12012" and at
  // round 5 with "12013": the tier rises on odd rounds.
  auto* page = StartRound({}, {}, {}, 3);
  EXPECT_EQ(page->txt_turn->text(), "3");
  EXPECT_TRUE(page->bt_level->activeSelf());
  EXPECT_EQ(SpriteName(page->img_level), "12012");
  // Pressing the notice dismisses it, and round 4 must not bring it back because it opens no new
  // tier.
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
  // The page is closed and opened again to show that the countdown goes on from the time already
  // received, with no new turn start.
  ui::UIManager::Instance()->ClosePage(ui::UIPanleName::game_battle);
  ui::UIManager::Instance()->OpenPage(ui::UIPanleName::game_battle, true);
  Frames(10);
  EXPECT_EQ(text->text(), "01:14");
  // Far more frames than the remaining 74 seconds need.
  Frames(800);
  EXPECT_EQ(text->text(), "00:00");
  // Once at zero the text must stay there and not run below it.
  Frames(20);
  EXPECT_EQ(text->text(), "00:00");
}

TEST_F(GameBattleTest, TheBattlePageOpensHalfASecondAfterTheRecordWhileTheMaskIsUp) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {});
  // The mask is raised by hand, so the test can tell that it stays up during the delay and falls
  // with the change of page.
  ui::UIManager::Instance()->OpenWaitPage();
  Receive(Protocol::S2C_CHESS_ENDOFBATTLE, BattleCmds());
  EXPECT_TRUE(ui_.log->Contains("进入战斗界面"));
  // Four frames are still short of the half second; the two after them pass it.
  Frames(4);
  EXPECT_TRUE(page->isOpening);
  EXPECT_TRUE(MaskShown());
  Frames(2);
  EXPECT_FALSE(page->isOpening);
  // Asserted, not expected, because the next line dereferences the pointer.
  ASSERT_NE(battle_, nullptr);
  EXPECT_TRUE(battle_->isOpening);
  EXPECT_FALSE(MaskShown());
}

TEST_F(GameBattleTest, AGiveUpAnswerClosesThePagesOnlyWhenItSucceeds) {
  auto* page = StartRound({}, {}, {});
  auto* manager = ui::UIManager::Instance();
  manager->OpenPage(ui::UIPanleName::game_setting);
  manager->OpenWaitPage();
  // The last argument is the result code: 5 is a refusal, 0 a success. The mask falls in both
  // cases, since both are answers.
  Receive(Protocol::C2S_CHESS_GIVEUP, Shopping(), 5);
  EXPECT_FALSE(MaskShown());
  EXPECT_TRUE(page->isOpening);
  EXPECT_TRUE(manager->Find(ui::UIPanleName::game_setting)->isOpening);
  // The first answer took the mask down, so it is raised again for the second case.
  manager->OpenWaitPage();
  Receive(Protocol::C2S_CHESS_GIVEUP, Shopping(), 0);
  EXPECT_FALSE(MaskShown());
  EXPECT_FALSE(page->isOpening);
  EXPECT_FALSE(manager->Find(ui::UIPanleName::game_setting)->isOpening);
}

TEST_F(GameBattleTest, ASummonIntoAnEmptySlotShowsThePetWithItsEffect) {
  auto* page = StartRound({Pet("a1", 1001, 1)}, {}, {});
  auto& slot = *page->army.At(5);
  // The slot must start out hidden, or the checks below would prove nothing about the summon.
  ASSERT_FALSE(Seen(slot.goRoot));
  auto* iconParent = slot.img_icon->gameObject()->parent();
  const int children = iconParent->childCount();
  RecordCmd summon;
  summon.set_cmd("summon");
  summon.set_args(R"({"from":"a1","pet":{"guid":"z","id":1004,"tmpatk":3,"tmphealth":4,"level":1,"slot":5}})");
  Receive(Protocol::S2C_CHESS_CMD, summon);
  EXPECT_TRUE(Seen(slot.goRoot)) << "the summoned pet appears in slot 5, the last of the row";
  ASSERT_TRUE(slot.pet);
  EXPECT_EQ(slot.pet->guid(), "z");
  EXPECT_EQ(slot.txt_attack->text(), "3");
  // Counted before any frame passes, while the copy is still alive.
  EXPECT_EQ(iconParent->childCount(), children + 1) << "with the summon's rising copy";
  // Its own commands, sent before the army update, reach it.
  RecordCmd skill;
  skill.set_cmd("skill");
  skill.set_args(R"({"from":"z","targets":["z"],"effs":[[4,2]]})");
  Receive(Protocol::S2C_CHESS_CMD, skill);
  // The summoned attack of 3 plus 2. The command names the pet only by guid, so the summon must
  // have entered it in entityList.
  EXPECT_EQ(slot.txt_attack->text(), "5");
  // A summon onto a pet shown already only animates it.
  summon.set_args(R"({"pet":{"guid":"y","id":1005,"slot":1}})");
  Receive(Protocol::S2C_CHESS_CMD, summon);
  // The record of y is not taken over; slot 1 still holds a1.
  EXPECT_EQ(page->army.At(1)->pet->guid(), "a1");
  // One past the row is no slot.
  summon.set_args(R"({"pet":{"guid":"x","id":1005,"slot":6}})");
  Receive(Protocol::S2C_CHESS_CMD, summon);
  EXPECT_TRUE(ui_.log->Contains("pet.slot 6 is not a slot number"));
  // A rejected summon must leave no guid behind, or later commands for it would find a view.
  EXPECT_EQ(page->entityList.count("x"), 0u);
}

TEST_F(GameBattleTest, ANewGameDoesNotShowTheLastGamesTierNotice) {
  // Round 5 opens a tier, so the game starts with the notice up, and the test never presses it.
  auto* page = StartRound({}, {}, {}, 5);
  EXPECT_TRUE(Seen(page->bt_level));
  StartTurn turn;
  turn.set_remain_time(75);
  turn.set_round(6);
  Receive(Protocol::S2C_CHESS_STARTTURN, turn);
  EXPECT_TRUE(Seen(page->bt_level)) << "up until pressed within the game";
  // The game ends without the notice pressed; the next game starts at round 1.
  turn.set_round(1);
  // A round number of 1 is the sign of a new game here, and it takes the old notice down.
  Receive(Protocol::S2C_CHESS_STARTTURN, turn);
  EXPECT_FALSE(Seen(page->bt_level));
  turn.set_round(2);
  Receive(Protocol::S2C_CHESS_STARTTURN, turn);
  EXPECT_FALSE(Seen(page->bt_level));
  turn.set_round(3);
  Receive(Protocol::S2C_CHESS_STARTTURN, turn);
  // The new game's own notice comes at round 3 with the sprite of that tier, not the "12013" of
  // the last game.
  EXPECT_TRUE(Seen(page->bt_level));
  EXPECT_EQ(SpriteName(page->img_level), "12012");
}

TEST_F(GameBattleTest, BeforeItsFirstOpeningThePageDrawsNothingAndTheOpeningDrawsTheSession) {
  auto* page = dynamic_cast<GameBattle*>(ui::UIManager::Instance()->Find(ui::UIPanleName::game_battle));
  ASSERT_NE(page, nullptr);
  // The page object is registered from the start, but its widgets are built only on opening; a
  // handler that ran now would have nothing to draw on.
  ASSERT_FALSE(page->ViewBuilt());
  PlayerPets pets;
  (*pets.mutable_pets())[2] = Pet("a2", 1001, 2);
  Receive(Protocol::S2C_PLAYER_PETS, pets);
  RecordCmd faint;
  faint.set_cmd("faint");
  faint.set_args(R"({"to":"a2"})");
  Receive(Protocol::S2C_CHESS_CMD, faint);
  // RunCommand logs this prefix for each command it knows, faint included, so its absence means
  // the message never got that far.
  EXPECT_FALSE(ui_.log->Contains("GameBattle : ")) << "no handler of the view ran";
  // The first opening must draw the army from the session, and a2 appears in slot 2 although the
  // earlier messages drew nothing.
  page = StartRound({Pet("a2", 1001, 2)}, {}, {});
  EXPECT_TRUE(Seen(page->army.At(2)->goRoot));
}

}  // namespace
}  // namespace recruit
