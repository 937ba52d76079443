/*
 * Checks what surrounds a replay: the battle menu with its confirmations, the settlement, and the
 * way out of both. Tests write health, wins and outcome into the shared session before they open
 * the settlement, because it reads them on opening. Server messages are fed in through the network
 * bridge and act on pages whether shown or hidden: the end of the game only marks the settlement,
 * whose next tap then leaves, while the start of a turn closes the battle pages. Where a page must
 * not appear, frames are run well past the moment it would have been due.
 */
#include <gtest/gtest.h>

#include <optional>

#include "client/pages/battle/battle_main.h"
#include "client/pages/battle/battle_setting.h"
#include "client/pages/battle/battle_settle.h"
#include "client/pages/battle/battle_test_support.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace battle {
namespace {

using testing::Cmd;
using testing::MakePet;
using ui::UIPanleName;

class BattleMenuTest : public testing::BattleFixture {
 protected:
  // Also finds the settlement after it has closed, which the tests use to read its banners; null
  // when no such page exists yet.
  static BattleSettle* Settle() { return dynamic_cast<BattleSettle*>(Pages()->Find(UIPanleName::battle_settle)); }
  // Counts the icons of a row whose "select" child is active; the icons are numbered from item_1.
  static int Lit(engine::GameObject* row) {
    int n = 0;
    for (int k = 1; k <= BattleSettle::kIcons; ++k)
      n += row->Find("item_" + std::to_string(k) + "/select")->activeSelf();
    return n;
  }
  // Finds a child of the confirmation by its path, its text as well as its buttons. A missing or
  // closed confirmation is reported as a failure here; a missing one also gives null.
  static engine::GameObject* AlertButton(const char* path) {
    auto* alert = Pages()->Find(UIPanleName::comm_alert);
    // EXPECT, since ASSERT can only be used in functions that return nothing.
    EXPECT_TRUE(alert && alert->isOpening);
    return alert ? alert->gameObject->Find(path) : nullptr;
  }
  static bool MaskShown() { return Shown(UIPanleName::comm_mask); }
  static void SetCounts(std::uint32_t health, std::uint32_t wins, std::uint32_t round) {
    auto& info = session::DataManager::Instance()->playerData->playerInfo;
    info.set_health(health);
    info.set_wins(wins);
    info.set_round(round);
  }
  // The record's outcome and the health after it; by default the health the player has.
  static void Outcome(std::uint32_t wintype, std::optional<std::uint32_t> health = std::nullopt) {
    auto& data = *session::DataManager::Instance()->playerData;
    data.battleCmds.set_wintype(wintype);
    // Without a given health this copies the one in the session at the time of the call, so
    // SetCounts has to come first.
    data.battleCmds.set_health(health.value_or(data.playerInfo.health()));
  }
};

TEST_F(BattleMenuTest, ViewsHoldEveryPathThePagesLookUp) {
  auto* setting = Pages()->OpenPage<BattleSetting>(UIPanleName::battle_setting);
  auto* settle = Pages()->OpenPage<BattleSettle>(UIPanleName::battle_settle);
  ASSERT_TRUE(setting && settle);
  for (const auto& w : setting->Widgets()) EXPECT_NE(*w.member, nullptr) << w.path;
  for (const auto& w : settle->Widgets()) EXPECT_NE(*w.member, nullptr) << w.path;
}

// The settlement takes the health from the record as it is, and adds one to the wins only for a
// win. In the first case the session has 3 health and the record says 2, so 2 hearts light. Both
// rows have ten icons: 9 wins + 1 light all ten, and 10 + 1 or a health of 11 still light ten. In
// these cases wintype 0 is a draw, 1 a win and 2 a defeat.
TEST_F(BattleMenuTest, TheSettlementShowsTheOutcomeTheServersHealthAndOneMoreWin) {
  struct Case {
    const char* name;
    std::uint32_t wintype, health, wins, round, recordHealth;
    int litHealth, litWins;
    const char* banner;  // null: none
    const char* sound;   // null: none
  };
  // The health is the record's whatever the round: the client keeps no copy of the cost.
  const Case cases[] = {
      {"a defeat in round 1 costing 1", 2, 3, 4, 1, 2, 2, 4, "_img_ret_fail", "zhandou_defeat"},
      {"a defeat in round 1 costing 3 (the server decides)", 2, 3, 4, 1, 0, 0, 4, "_img_ret_fail", "zhandou_defeat"},
      {"a defeat in round 6 costing 1", 2, 6, 0, 6, 5, 5, 0, "_img_ret_fail", "zhandou_defeat"},
      {"a win with 9 wins lights all 10", 1, 5, 9, 2, 5, 5, 10, "_img_ret_win", "zhandou_win"},
      {"a win with 10 wins still lights 10", 1, 5, 10, 2, 5, 5, 10, "_img_ret_win", "zhandou_win"},
      {"health 10 lights all ten hearts", 0, 10, 0, 2, 10, 10, 0, "_img_ret_draw", nullptr},
      {"health 11 lights no eleventh", 0, 11, 0, 2, 11, 10, 0, "_img_ret_draw", nullptr},
      {"a draw changes no count", 0, 6, 3, 4, 6, 6, 3, "_img_ret_draw", nullptr},
      {"an unknown outcome shows no banner", 7, 6, 3, 4, 6, 6, 3, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Closed first, so that each case is a new opening that reads the values set below.
    Pages()->ClosePage(UIPanleName::battle_settle);
    SetCounts(c.health, c.wins, c.round);
    Outcome(c.wintype, c.recordHealth);
    // Emptied so that the first sound afterwards is the one this outcome plays, and an empty list
    // means that it played none.
    ui_.sounds.clear();
    auto* settle = Pages()->OpenPage<BattleSettle>(UIPanleName::battle_settle);
    ASSERT_NE(settle, nullptr);
    const auto& info = session::DataManager::Instance()->playerData->playerInfo;
    EXPECT_EQ(info.health(), c.recordHealth) << "the session reads the record's health";
    EXPECT_EQ(Lit(settle->block_health), c.litHealth);
    EXPECT_EQ(Lit(settle->block_star), c.litWins);
    for (const char* banner : {"_img_ret_win", "_img_ret_fail", "_img_ret_draw"}) {
      // Checks all three banners, so one left over from the previous case is caught as well; when
      // no banner is expected all three must be hidden.
      EXPECT_EQ(settle->gameObject->Find(banner)->activeSelf(), c.banner && std::string(c.banner) == banner) << banner;
    }
    EXPECT_EQ(ui_.sounds.empty(), c.sound == nullptr);
    if (c.sound) {
      EXPECT_EQ(ui_.sounds.front(), c.sound);
    }
  }
}

// Star k and heart k grow together, and the next pair follows 0.06 s later. The second pair is due
// at 0.12 s, which is 8 frames of 1/64 s, so after 5 frames only the first has begun. The tenth is
// due at 0.6 s, or 39 frames.
TEST_F(BattleMenuTest, IconsPopInPairsEverySixHundredthsOfASecond) {
  SetCounts(5, 5, 1);
  Outcome(0);
  auto* settle = Pages()->OpenPage<BattleSettle>(UIPanleName::battle_settle);
  auto scale = [&](engine::GameObject* row, int k) {
    return row->Find("item_" + std::to_string(k))->transform().localScale().x;
  };
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(scale(settle->block_star, k), 0);
  // 0.06 s is four 1/64 s frames; the first pair grows from the frame after that.
  Frames(5);
  EXPECT_GT(scale(settle->block_star, 1), 0);
  EXPECT_GT(scale(settle->block_health, 1), 0);
  EXPECT_EQ(scale(settle->block_star, 2), 0);
  // 69 frames in all, a little over a second, which leaves the last pair time to reach full size.
  Frames(64);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_FLOAT_EQ(scale(settle->block_star, k), 1) << k;
    EXPECT_FLOAT_EQ(scale(settle->block_health, k), 1) << k;
  }
  // Opened again while shown: the run starts over rather than doubling.
  Pages()->OpenPage(UIPanleName::battle_settle);
  Frames(3);
  // Back at 0 from the full size it had before, so opening the page again resets the icons at once
  // and does not wait for their turn.
  EXPECT_EQ(scale(settle->block_star, 10), 0);
}

// The first tap reports the end of the play to the server and the second adds nothing. Only after
// the server has ended the game does a tap lead on, and that tap sends nothing either, so the
// count stays at one.
TEST_F(BattleMenuTest, ClicksSendThePlayEndOnceAndLeadToTheGameOverScreenAfterTheGameEnds) {
  SetCounts(5, 5, 1);
  Outcome(1);
  auto* settle = Pages()->OpenPage<BattleSettle>(UIPanleName::battle_settle);
  Tap(settle->gameObject);
  Tap(settle->gameObject);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, net::Protocol::C2S_CHESS_PLAY_END);
  EXPECT_FALSE(Shown(UIPanleName::game_over));
  net::NetworkBridge::Receive(net::Protocol::S2C_CHESS_END, 0, {});
  Tap(settle->gameObject);
  EXPECT_TRUE(Shown(UIPanleName::game_over));
  EXPECT_FALSE(Shown(UIPanleName::battle_settle));
  EXPECT_EQ(SentSoFar(), 1u);
}

// The time scale belongs to the whole engine, so a battle page closed in fast mode has to give it
// back or the next pages would run at double speed. The way back from the game over screen must
// lead to the main page, with no battle page left on the stack beneath it.
TEST_F(BattleMenuTest, TheGameEndClosesTheBattlePagesAndTheirFastModeWithThem) {
  Pages()->OpenPage(UIPanleName::game_main, 1);
  auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {{Cmd("hurt", R"({"to":"a","num":-1})")}});
  page->OnClickFast();
  ASSERT_EQ(engine::Time::timeScale(), BattleMain::kFastScale);
  FramesUntil([] { return Shown(UIPanleName::battle_settle); });
  net::NetworkBridge::Receive(net::Protocol::S2C_CHESS_END, 0, {});
  Tap(Settle()->gameObject);
  EXPECT_FALSE(Shown(UIPanleName::battle_main)) << "its frame step and clicks stop";
  EXPECT_FALSE(Shown(UIPanleName::battle_settle));
  EXPECT_EQ(engine::Time::timeScale(), 1);
  ASSERT_TRUE(Shown(UIPanleName::game_over));
  auto* over = Pages()->Find(UIPanleName::game_over);
  ui::testing::Click(over->gameObject->Find("bg/_bt_back"));
  EXPECT_FALSE(Shown(UIPanleName::game_over));
  EXPECT_TRUE(Shown(UIPanleName::game_main));
  EXPECT_EQ(Pages()->uiCacheQueue.size(), 1u) << "the main page alone on the back-stack";
}

// The record has no turns, so it ends within the first frames and only the timer of the settlement
// is left. Leaving through the menu has to stop that timer too, although no command is running any
// more.
TEST_F(BattleMenuTest, BackInTheLastSecondOfAReplayOpensNoSettlementOverTheNextPage) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {});
  Frames(3);  // the record is over: the settlement is due 1 s later
  ASSERT_FALSE(page->isUpdate);
  page->OnClickMenu();
  ui::testing::Click(dynamic_cast<BattleSetting*>(Pages()->Find(UIPanleName::battle_setting))->bt_back);
  ui::testing::Click(AlertButton("_bt_yes"));
  ASSERT_FALSE(Shown(UIPanleName::battle_main));
  // About 3.1 s, three times the delay of the settlement.
  Frames(200);
  EXPECT_FALSE(Shown(UIPanleName::battle_settle));
}

// The settlement hears the end of the game even while closed and keeps it in isCloseRoom. The
// start of the next game's turn must clear that mark, or the first tap on the next settlement
// would leave the game.
TEST_F(BattleMenuTest, AGameEndedWhileTheSettlementWasHiddenDoesNotCarryIntoTheNextGame) {
  Outcome(1);
  auto* settle = Pages()->OpenPage<BattleSettle>(UIPanleName::battle_settle);
  Pages()->ClosePage(UIPanleName::battle_settle);
  net::NetworkBridge::Receive(net::Protocol::S2C_CHESS_END, 0, {});
  EXPECT_TRUE(settle->isCloseRoom);
  net::NetworkBridge::Receive(net::Protocol::S2C_CHESS_STARTTURN, 0, net::NetworkBridge::Encode(StartTurn()));
  EXPECT_FALSE(settle->isCloseRoom);
  Pages()->OpenPage(UIPanleName::battle_settle);
  Tap(settle->gameObject);
  EXPECT_FALSE(Shown(UIPanleName::game_main)) << "the next game's first click only reports the battle";
}

TEST_F(BattleMenuTest, TheNextTurnStartClosesTheShownBattlePages) {
  // With no turns to play, the settlement follows about a second later.
  Play({MakePet("a", 1, 1, 1, 1)}, {});
  FramesUntil([] { return Shown(UIPanleName::battle_settle); });
  ASSERT_TRUE(Shown(UIPanleName::battle_settle));
  net::NetworkBridge::Receive(net::Protocol::S2C_CHESS_STARTTURN, 0, net::NetworkBridge::Encode(StartTurn()));
  EXPECT_FALSE(Shown(UIPanleName::battle_settle));
  EXPECT_FALSE(Shown(UIPanleName::battle_main));
  // The banners are hidden on closing, so the next settlement does not begin with an old result.
  for (const char* banner : {"_img_ret_win", "_img_ret_fail", "_img_ret_draw"}) {
    EXPECT_FALSE(Settle()->gameObject->Find(banner)->activeSelf());
  }
}

// The confirmation says that going back keeps the data of the current round. "No" closes just the
// confirmation and leaves battle and menu as they were, which is why the same menu button can be
// pressed again; "yes" closes all three.
TEST_F(BattleMenuTest, BackAsksFirstAndBothAnswersCloseTheConfirmation) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {{Cmd("hurt", R"({"to":"a","num":-1})")}});
  page->OnClickMenu();
  auto* setting = dynamic_cast<BattleSetting*>(Pages()->Find(UIPanleName::battle_setting));
  ASSERT_TRUE(setting && setting->isOpening);
  ui::testing::Click(setting->bt_back);
  EXPECT_EQ(ui::GetLabel(AlertButton("_txt")), "返回会保留当前回合数据，确定要返回吗");
  EXPECT_EQ(ui::GetLabel(AlertButton("_bt_yes")), "确定");
  EXPECT_EQ(ui::GetLabel(AlertButton("_bt_no")), "取消");
  ui::testing::Click(AlertButton("_bt_no"));
  EXPECT_FALSE(Shown(UIPanleName::comm_alert));
  EXPECT_TRUE(Shown(UIPanleName::battle_main));
  ui::testing::Click(setting->bt_back);
  ui::testing::Click(AlertButton("_bt_yes"));
  EXPECT_FALSE(Shown(UIPanleName::comm_alert));
  EXPECT_FALSE(Shown(UIPanleName::battle_main));
  EXPECT_FALSE(Shown(UIPanleName::battle_setting));
  // The first sound on the list belongs to the first press of the back button.
  EXPECT_EQ(ui_.sounds.front(), "anniu_button");
}

// Opening the menu does not pause the replay, and neither does closing it, so the settlement still
// arrives by itself.
TEST_F(BattleMenuTest, ATapBesideTheButtonsClosesTheMenuAndTheReplayRunsOn) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {{Cmd("hurt", R"({"to":"a","num":-1})")}});
  page->OnClickMenu();
  auto* setting = Pages()->Find(UIPanleName::battle_setting);
  // Brings the layout up to date first, because the point to tap is worked out from the page's
  // rect.
  engine::LayoutRebuilder::RebuildAll();
  const auto& t = setting->gameObject->transform();
  const auto r = t.rect();
  // 20 units in from the rect's origin on both axes, which lies on the page but beside its
  // buttons; the point goes from local to world to screen space, where the pointer works.
  const auto p = engine::UICamera::WorldToScreenPoint(t.TransformPoint({r.x + 20, r.y + 20, 0})).xy();
  engine::Input::PointerMove(p);
  engine::Input::PointerDown(p);
  // Press and release fall in different frames, so the input sees them as two events.
  Frames(1);
  engine::Input::PointerUp(p);
  Frames(1);
  EXPECT_FALSE(setting->isOpening);
  FramesUntil([] { return Shown(UIPanleName::battle_settle); });
  EXPECT_TRUE(Shown(UIPanleName::battle_settle));
}

// The request goes out on "yes" and a mask covers the pages until the answer comes. The answer
// carries the id of the request: code 5 is a refusal, after which the replay and the menu stay,
// and code 0 ends the battle and leads to the main page.
TEST_F(BattleMenuTest, AConfirmedGiveUpInABattleEndsItAndARefusedOneOnlyClosesTheMask) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9), MakePet("b", 2, 1, 1, 9)},
                    {{Cmd("hurt", R"({"to":"a","num":-1})")}, {Cmd("hurt", R"({"to":"b","num":-1})")}});
  // The record is loaded and its first hurt is running, so timers of the replay are pending when
  // the player gives up.
  Frames(3);
  page->OnClickMenu();
  auto* setting = dynamic_cast<BattleSetting*>(Pages()->Find(UIPanleName::battle_setting));
  ui::testing::Click(setting->bt_giveup);
  EXPECT_EQ(ui::GetLabel(AlertButton("_txt")), "放弃会清除当前回合数据，确定要放弃吗");
  ui::testing::Click(AlertButton("_bt_yes"));
  EXPECT_FALSE(Shown(UIPanleName::comm_alert));
  EXPECT_TRUE(MaskShown());
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, net::Protocol::C2S_CHESS_GIVEUP);

  net::NetworkBridge::Receive(net::Protocol::C2S_CHESS_GIVEUP, 5, {});
  EXPECT_FALSE(MaskShown());
  EXPECT_TRUE(Shown(UIPanleName::battle_main)) << "refused: the replay stays";
  EXPECT_TRUE(Shown(UIPanleName::battle_setting));
  EXPECT_TRUE(page->canOpenSettle);

  // Kept from before the give-up, so the same group is counted on both sides of it. The count
  // above zero shows that there was something to stop.
  const int group = page->timerGroup();
  EXPECT_GT(foundation::Timer::CountGroup(group), 0u);
  net::NetworkBridge::Receive(net::Protocol::C2S_CHESS_GIVEUP, 0, {});
  EXPECT_EQ(foundation::Timer::CountGroup(group), 0u) << "the replay's timers stop";
  EXPECT_FALSE(Shown(UIPanleName::battle_main));
  EXPECT_FALSE(Shown(UIPanleName::battle_setting));
  EXPECT_TRUE(Shown(UIPanleName::game_main));
  EXPECT_FALSE(page->canOpenSettle);
  EXPECT_TRUE(page->entityList.empty());
  // The two hurts and the end would have taken about 2 s; these frames last over 3.
  Frames(200);
  EXPECT_FALSE(Shown(UIPanleName::battle_settle)) << "no settlement follows a give-up";
}

// The record has come and the settlement is already allowed, but the battle page is not open yet.
// A give-up in this gap has to cancel the pending switch, since there is no replay on screen to
// stop.
TEST_F(BattleMenuTest, AGiveUpBeforeTheSwitchToTheBattleCancelsItAndNoSettlementFollows) {
  Pages()->OpenPage(UIPanleName::game_battle, true);
  net::NetworkBridge::Receive(net::Protocol::S2C_CHESS_ENDOFBATTLE, 0, net::NetworkBridge::Encode(BattleCmds()));
  ASSERT_TRUE(Main()->canOpenSettle);
  // From the in-round menu, inside the recruit page's 0.5 s before the battle opens.
  net::NetworkBridge::Receive(net::Protocol::C2S_CHESS_GIVEUP, 0, {});
  // One second, twice the wait before the switch.
  Frames(64);
  EXPECT_FALSE(Shown(UIPanleName::battle_main)) << "the switch was cancelled";
  EXPECT_FALSE(Shown(UIPanleName::game_battle));
  EXPECT_TRUE(Shown(UIPanleName::game_main));
}

// The menu may still be open when the replay runs out. The settlement has to close it instead of
// covering it, or the menu would be shown again as soon as the settlement goes.
TEST_F(BattleMenuTest, AMenuStillOpenWhenTheReplayEndsDoesNotLieDimmedUnderTheSettlement) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {{Cmd("hurt", R"({"to":"a","num":-1})")}});
  page->OnClickMenu();
  ASSERT_TRUE(Shown(UIPanleName::battle_setting));
  FramesUntil([] { return Shown(UIPanleName::battle_settle); });
  ASSERT_TRUE(Shown(UIPanleName::battle_settle));
  EXPECT_FALSE(Shown(UIPanleName::battle_setting));
  // The settlement is on top of the back-stack.
  EXPECT_EQ(Pages()->uiCacheQueue.back(), Settle());
  net::NetworkBridge::Receive(net::Protocol::S2C_CHESS_STARTTURN, 0, net::NetworkBridge::Encode(StartTurn()));
  EXPECT_FALSE(Shown(UIPanleName::battle_setting)) << "nothing comes back once the settlement goes";
}

// Sets lower limits for readable sizes. The tap hint is a text and is measured by its font size;
// the level is drawn as an image, so its width counts.
TEST_F(BattleMenuTest, TextsAPlayerMustReadAreLargeEnough) {
  auto* settle = Pages()->OpenPage<BattleSettle>(UIPanleName::battle_settle);
  ASSERT_NE(settle->hint, nullptr);
  EXPECT_GE(settle->hint->GetComponent<engine::Text>()->fontSize(), 32) << "the tap hint";
  auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {});
  const auto& level = page->entityList.at("a")->img_lv->gameObject()->transform();
  EXPECT_GE(level.sizeDelta().x, 56) << "the level digit in its star";
}

}  // namespace
}  // namespace battle
