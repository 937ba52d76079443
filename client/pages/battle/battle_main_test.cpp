/*
 * Plays hand-written battle records through the battle page one frame at a time and checks the
 * field, the log and the clock after them. A test gives Play the pets, as guid, camp, slot, attack
 * and health, and a list of turns whose commands carry JSON arguments; it then steps the clock
 * with Frames or FramesUntil. Play puts the pets and the record in the session and leaves the page
 * set up with no turn loaded, so the first frame a test steps loads turn 1. The same page object
 * serves later calls of Play and lives on while closed, but its views go when a replay ends.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"

#include <map>

#include "client/content/ko_loader.h"
#include "client/foundation/event_system.h"
#include "client/net/zo_network.h"
#include "client/pages/battle/battle_main.h"
#include "client/pages/battle/battle_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/particles/particle_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace battle {
namespace {

using testing::Cmd;
using testing::kFrame;
using testing::MakePet;
using ui::UIPanleName;

class BattleMainTest : public testing::BattleFixture {
 protected:
  // When each command (by its position in the page's list) first ran.
  struct Watch {
    // The key is the position in cmdList, which grows turn by turn, so a command of the second
    // turn continues the numbering of the first. The size tells how many commands were seen
    // running.
    std::map<std::size_t, float> started;
    // Samples the list at one moment. A command that starts and completes between two looks, as a
    // skipped skill does, is never seen as Doing and gets no entry.
    void Look(const BattleMain& page) {
      for (std::size_t i = 0; i < page.cmdList.size(); ++i) {
        // try_emplace leaves an existing entry alone, so a command that stays Doing for many
        // frames keeps the time of the first look that found it.
        if (page.cmdList[i].state == common::CmdState::Doing) started.try_emplace(i, engine::Time::time());
      }
    }
  };
  // Steps frames until done holds or the limit is reached. The look comes before the test of done,
  // so commands that started in the very last frame are still recorded.
  static int Watched(BattleMain* page, Watch& watch, const std::function<bool()>& done, int limit = 20000) {
    return FramesUntil(
        [&] {
          watch.Look(*page);
          return done();
        },
        limit);
  }
  static std::string Label(const engine::Text* text) { return text ? text->text() : "<none>"; }
};

// Each binding points at a member of the page, and a member still null after opening means that
// its path was not found in the view. EXPECT rather than ASSERT lets one run name every missing
// path.
TEST_F(BattleMainTest, ViewHoldsEveryPathThePageLooksUp) {
  auto* page = Play({}, {});
  ASSERT_NE(page, nullptr);
  for (const auto& w : page->Widgets()) EXPECT_NE(*w.member, nullptr) << w.path;
}

TEST_F(BattleMainTest, AttackThenBothHurtsTogetherThenTheFaintAndTheSettlement) {
  auto* page = Play({MakePet("a", 1, 1, 2, 5), MakePet("b", 2, 1, 3, 1)},
                    {{Cmd("attack", R"({"from":"a","to":"b"})"), Cmd("hurt", R"({"to":"b","num":-2})"),
                      Cmd("hurt", R"({"to":"a","num":-3})")},
                     {Cmd("faint", R"({"to":"b"})")}});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->entityList.size(), 2u);
  Watch watch;
  float settled = 0;
  // Zero stands for "not yet shown", so the time is taken just once, in the first frame that shows
  // the settlement.
  Watched(page, watch, [&] {
    if (!settled && Shown(UIPanleName::battle_settle)) settled = engine::Time::time();
    return settled > 0;
  });
  // Stops here when a command was not seen, because the map's operator[] below would add a missing
  // one with time 0 and the differences would mean nothing.
  ASSERT_EQ(watch.started.size(), 4u);
  const float attack = watch.started[0], hurt1 = watch.started[1], hurt2 = watch.started[2], faint = watch.started[3];
  // Exact equality of floats holds here: commands of one batch are found by the same look and so
  // get the same clock value.
  EXPECT_EQ(hurt1, hurt2) << "a run of hurts plays at once";
  EXPECT_GE(hurt1 - attack, BattleMain::kAttackDelay);
  EXPECT_LE(hurt1 - attack, BattleMain::kAttackDelay + kFrame);
  // The hurts end 0.5 s later; the next turn loads in the frames after.
  EXPECT_GE(faint - hurt1, BattleMain::kHurtDelay);
  EXPECT_LE(faint - hurt1, BattleMain::kHurtDelay + 3 * kFrame);
  EXPECT_GE(settled - faint, BattleMain::kFaintDelay + BattleMain::kEndDelay);
  EXPECT_LE(settled - faint, BattleMain::kFaintDelay + BattleMain::kEndDelay + 4 * kFrame);
  EXPECT_TRUE(page->entityList.empty()) << "the views go with the end";
  EXPECT_TRUE(ui_.log->Contains("-----------faint--敌方 pet b 死亡 -> b"));
  // The attack's sound may stand anywhere among those played, so the whole list is searched.
  EXPECT_NE(std::find(ui_.sounds.begin(), ui_.sounds.end(), "gongji_pet"), ui_.sounds.end());
}

// The recruit page is on screen when the record arrives, and it is that page which switches to the
// battle, after 0.5 s or 32 frames. The record plays from the switch on, with both pets still to
// be placed then.
TEST_F(BattleMainTest, TheRecruitPageHandsOverHalfASecondAfterTheRecordAndTheReplayRunsToTheSettlement) {
  Pages()->OpenPage(UIPanleName::game_battle, true);
  // Taken before Play because the half second goes by inside that call: the battle page is already
  // open when it returns.
  const float sent = engine::Time::time();
  auto* page = Play({MakePet("a", 1, 1, 2, 5), MakePet("b", 2, 1, 3, 1)},
                    {{Cmd("attack", R"({"from":"a","to":"b"})"), Cmd("hurt", R"({"to":"b","num":-2})")}}, 1, 2, true);
  ASSERT_NE(page, nullptr);
  EXPECT_GE(engine::Time::time() - sent, 0.5f);
  EXPECT_LE(engine::Time::time() - sent, 0.5f + kFrame);
  EXPECT_FALSE(Shown(UIPanleName::game_battle));
  EXPECT_EQ(page->entityList.size(), 2u);
  FramesUntil([] { return Shown(UIPanleName::battle_settle); });
  EXPECT_TRUE(Shown(UIPanleName::battle_settle));
  EXPECT_TRUE(Shown(UIPanleName::battle_main)) << "the settlement opens over the empty field";
}

// The start values sit close to the limits. Health 48 + 5 gives 53, since a hurt may pass 50,
// while 2 - 3 stops at 0 though the floating text still says -3. For the skills, attack 45 + 10
// stops at 50 instead of 55, and 2 - 5 stops at 0.
TEST_F(BattleMainTest, HurtsFloatTheirNumberAndHaveNoUpperCapWhileSkillsStopAtFifty) {
  auto* page = Play({MakePet("a", 1, 1, 45, 48), MakePet("b", 2, 1, 2, 2)},
                    {{Cmd("hurt", R"({"to":"a","num":5})"), Cmd("hurt", R"({"to":"b","num":-3})")},
                     {Cmd("skill", R"({"from":"b","targets":["a"],"effs":[[4,10]]})")},
                     {Cmd("skill", R"({"from":"a","targets":["b"],"effs":[[4,-5]]})")}});
  // Borrowed from the page, which owns the views and destroys them when the replay ends, so
  // everything read through these two pointers has to be read before that.
  auto* a = page->entityList.at("a").get();
  auto* b = page->entityList.at("b").get();
  FramesUntil([&] { return a->ShownHealth() != 48; });
  Frames(2);
  EXPECT_EQ(a->ShownHealth(), 53) << "a hurt has no upper cap";
  EXPECT_EQ(b->ShownHealth(), 0) << "nor goes below 0";
  EXPECT_EQ(Label(b->txt_tmp), "-3");
  EXPECT_EQ(Label(b->txt_health), "0");
  const float floatY = b->txt_tmp->gameObject()->transform().anchoredPosition().y;
  // A quarter of a second, which is still inside the 0.5 s of the hurt, so the number is caught in
  // its rise.
  Frames(16);
  EXPECT_GT(b->txt_tmp->gameObject()->transform().anchoredPosition().y, floatY) << "the number floats up";
  // The index counts through all turns: two hurts and two skills make 4.
  FramesUntil([&] { return page->cmdIndex >= 4; });
  EXPECT_EQ(a->ShownAttack(), 50);
  EXPECT_EQ(b->ShownAttack(), 0);
}

// Counts single frames. battleIndex is the number of the next turn to load, and cmdCount the
// commands of the loaded turn that have not completed. A skill whose entry names an ignored id
// completes at once and leaves the attack alone; the one in turn 3 is not ignored and takes its
// full delay.
TEST_F(BattleMainTest, AnEmptyTurnPassesInTwoFramesAndSkippedSkillsTakeNoTime) {
  auto* page = Play({MakePet("a", 1, 1, 4, 5), MakePet("b", 2, 1, 3, 5)},
                    {{},
                     {Cmd("skill", R"({"from":"a","targets":["a"],"effs":[[12,9002,1,1]]})")},
                     {Cmd("skill", R"({"from":"a","targets":["a"],"effs":[[12,9005,2]]})")}});
  Frames(1);  // turn 1 loaded: nothing in it
  EXPECT_EQ(page->battleIndex, 2u);
  Frames(2);  // passed over; turn 2 loaded
  EXPECT_EQ(page->battleIndex, 3u);
  EXPECT_EQ(page->cmdCount, 1);
  Frames(1);  // the skipped skill completes in the frame it runs
  EXPECT_EQ(page->cmdCount, 0);
  EXPECT_EQ(page->cmdIndex, 1);
  Frames(2);
  EXPECT_EQ(page->battleIndex, 4u);
  Frames(1);
  // The new attack shows in the frame the skill starts, long before its 0.8 s are over: 4 plus
  // twice the source's 4 gives 12.
  EXPECT_EQ(page->entityList.at("a")->ShownAttack(), 4 + 4 * 2) << "9005: the source's attack times 2";
  // 0.8 s is 51.2 frames of 1/64 s, so with a frame of tolerance on both sides 51 or 52 frames
  // pass.
  const int frames = FramesUntil([&] { return page->cmdCount == 0; });
  EXPECT_GE(frames * kFrame, BattleMain::kSkillDelay - kFrame);
  EXPECT_LE(frames * kFrame, BattleMain::kSkillDelay + kFrame);
}

// The side comes from comparing a pet's camp with the player's, not from the camp number alone.
// With the player in camp 2, the summon of camp 2 goes to the left at slot 2 and the one of camp 1
// to the right at slot 3. The first summon also mixes the case of its keys.
TEST_F(BattleMainTest, SummonsAppearOnTheSideOfTheirCampFacingTheOtherSide) {
  const std::string mine =
      R"({"from":"a","pet":{"guid":"s1","id":1002,"Name":"x","tmpatk":2,"TMPHEALTH":3,"slot":2,"camp":2}})";
  const std::string theirs = R"({"from":"b","pet":{"guid":"s2","id":1003,"tmpatk":1,"tmphealth":1,"slot":3,"camp":1}})";
  // The player's camp is 2 here: its pets stand on the left.
  auto* page =
      Play({MakePet("a", 2, 1, 1, 1), MakePet("b", 1, 1, 1, 1)}, {{Cmd("summon", mine), Cmd("summon", theirs)}}, 2);
  // Both summons share a name and follow each other, so they run as one batch and the field goes
  // from two views to four.
  FramesUntil([&] { return page->entityList.size() == 4; });
  auto* left = page->entityList.at("s1").get();
  auto* right = page->entityList.at("s2").get();
  EXPECT_TRUE(left->isArmy);
  EXPECT_FALSE(right->isArmy);
  // Slots count from 1 and index the position arrays directly, which is why those arrays have one
  // entry more than there are slots.
  EXPECT_EQ(left->oriPos, page->posArmy[2]);
  EXPECT_EQ(right->oriPos, page->posEnemy[3]);
  EXPECT_GT(left->img_icon->gameObject()->transform().localScale().x, 0) << "faces right";
  EXPECT_LT(right->img_icon->gameObject()->transform().localScale().x, 0) << "mirrored";
  EXPECT_EQ(left->ShownHealth(), 3) << "pet keys in any case";
  EXPECT_TRUE(ui_.log->Contains("cmd.args.pet.Camp 2   camp  2"));
}

// The summoned pet has the guid of a pet already standing, so the map keeps two entries and the
// old view has to be destroyed with its root. The source "ghost" is not on the field: that is
// logged, and the summon goes ahead without copying an icon.
TEST_F(BattleMainTest, ASummonOfAGuidOnTheFieldReplacesItsViewAndAMissingSourceMakesNoCopy) {
  const std::string again =
      R"({"from":"ghost","pet":{"guid":"a","id":1002,"tmpatk":7,"tmphealth":7,"slot":1,"camp":1}})";
  auto* page = Play({MakePet("a", 1, 1, 1, 1), MakePet("b", 2, 1, 1, 1)}, {{Cmd("summon", again)}});
  // Used only for comparing addresses once frames have run; it is not read through after that.
  auto* old = page->entityList.at("a")->goRoot;
  // The replaced root is freed at the end of its frame: watch for it rather than read it after.
  bool oldDestroyed = false;
  const auto watch = engine::Engine::AddObjectDestroyedListener(
      [&](engine::GameObject* gone) { oldDestroyed = oldDestroyed || gone == old; });
  // The turn loads in the first of these frames and the summon runs in the second, which leaves
  // time for the old root to be freed.
  Frames(3);
  // Removed before the assertion that can leave the test early, because the callback refers to
  // locals of this function.
  engine::Engine::RemoveDestroyedListener(watch);
  ASSERT_EQ(page->entityList.size(), 2u);
  EXPECT_NE(page->entityList.at("a")->goRoot, old);
  EXPECT_TRUE(oldDestroyed) << "the replaced view goes";
  EXPECT_EQ(page->entityList.at("a")->ShownAttack(), 7);
  const auto* icon = page->entityList.at("a")->img_icon->gameObject();
  // Pet b was not touched by the summon, so its icon's parent gives the number of children to
  // expect when no copy was added.
  EXPECT_EQ(icon->parent()->childCount(), page->entityList.at("b")->img_icon->gameObject()->parent()->childCount())
      << "no icon copy without a source";
  EXPECT_TRUE(ui_.log->Contains("cannot find entity : ghost"));
}

// The arrival of a record allows the settlement and the start of a turn takes that back. A replay
// that still runs to its end afterwards must then stop without opening it.
TEST_F(BattleMainTest, ATurnStartBeforeTheEndKeepsTheSettlementShut) {
  auto* page =
      Play({MakePet("a", 1, 1, 1, 1), MakePet("b", 2, 1, 1, 1)}, {{Cmd("attack", R"({"from":"a","to":"b"})")}});
  Frames(5);
  EXPECT_TRUE(page->canOpenSettle);
  net::NetworkBridge::Receive(net::Protocol::S2C_CHESS_STARTTURN, 0, net::NetworkBridge::Encode(StartTurn()));
  EXPECT_FALSE(page->canOpenSettle);
  Pages()->OpenPage(UIPanleName::battle_main);  // still watched, as if nothing had closed it
  // About 3.1 s, well past the 0.25 s of the attack and the 1 s after the last turn.
  Frames(200);
  EXPECT_FALSE(Shown(UIPanleName::battle_settle));
}

// Pausing sets the time scale to 0, and since commands and animations both run on the scaled
// clock, neither gets on until the scale is back at 1. Nothing is restarted: the floating number
// goes on from the height where it stopped.
TEST_F(BattleMainTest, PauseFreezesEveryAnimationWhereItStoodAndPlayGoesOn) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9), MakePet("b", 2, 1, 1, 9)},
                    {{Cmd("hurt", R"({"to":"a","num":-1})")}, {Cmd("faint", R"({"to":"b"})")}});
  auto* a = page->entityList.at("a").get();
  FramesUntil([&] { return a->ShownHealth() == 8; });
  // An eighth of a second into a hurt of 0.5 s, so the pause falls in the middle of both the
  // animation and the command's delay.
  Frames(8);
  page->OnClickPlay();
  EXPECT_FALSE(page->isPlay);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EXPECT_FALSE(page->btn_play->Find("icon_pause")->activeSelf());
  const auto text = a->txt_tmp->gameObject()->transform().anchoredPosition();
  const float clock = engine::Time::time();
  const int index = page->cmdIndex;
  // At normal speed these frames would last over 3 s, more than the rest of the hurt needs, so an
  // unchanged index shows that the delay stands still too.
  Frames(200);
  EXPECT_EQ(a->txt_tmp->gameObject()->transform().anchoredPosition(), text);
  EXPECT_EQ(engine::Time::time(), clock);
  EXPECT_EQ(page->cmdIndex, index);
  EXPECT_EQ(Label(a->txt_tmp), "-1");
  page->OnClickPlay();
  EXPECT_EQ(engine::Time::timeScale(), 1);
  Frames(2);
  EXPECT_GT(a->txt_tmp->gameObject()->transform().anchoredPosition().y, text.y) << "goes on from where it stood";
  FramesUntil([&] { return Shown(UIPanleName::battle_settle); });
  EXPECT_TRUE(Shown(UIPanleName::battle_settle));
}

// Walks the scale through its values: fast gives 2, a pause 0 whether fast or not, and a resume
// returns to the speed chosen before. A disconnect and closing the page both put it at 1, because
// the scale belongs to the whole engine and other pages run on it.
TEST_F(BattleMainTest, TheTimeScaleFollowsThePageState) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {{Cmd("hurt", R"({"to":"a","num":-1})")}});
  page->OnClickFast();
  EXPECT_EQ(engine::Time::timeScale(), BattleMain::kFastScale);
  EXPECT_TRUE(page->btn_fast->Find("icon_fast")->activeSelf());
  page->OnClickPlay();
  EXPECT_EQ(engine::Time::timeScale(), 0);
  page->OnClickPlay();
  EXPECT_EQ(engine::Time::timeScale(), BattleMain::kFastScale) << "still fast after a pause";
  page->OnClickPlay();
  foundation::EventSystem::Dispatch(net::ZoNetwork::kDisconnectEvent);
  EXPECT_EQ(engine::Time::timeScale(), 1) << "the reconnect overlay must not freeze";
  // The disconnect has set the page playing again, so these two presses pause and then resume it
  // before it is closed.
  page->OnClickPlay();
  page->OnClickPlay();
  Pages()->ClosePage(UIPanleName::battle_main);
  EXPECT_EQ(engine::Time::timeScale(), 1) << "a hidden page leaves the clock running";
  // The page object is the same one as before, so the fast mode chosen above has to be reset by
  // the new replay.
  Play({MakePet("a", 1, 1, 1, 9)}, {});
  EXPECT_TRUE(page->isPlay);
  EXPECT_FALSE(page->isFast);
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

// The play button holds two icons of which one is active: icon_play while paused and icon_pause
// while running. The disconnect changes the state without a press, so the icons must follow it, or
// the next press would do the opposite of what the button shows.
TEST_F(BattleMainTest, ADisconnectWhilePausedPlaysOnAndThePlayButtonSaysSo) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {{Cmd("hurt", R"({"to":"a","num":-1})")}});
  page->OnClickPlay();
  ASSERT_TRUE(page->btn_play->Find("icon_play")->activeSelf());
  foundation::EventSystem::Dispatch(net::ZoNetwork::kDisconnectEvent);
  EXPECT_TRUE(page->isPlay);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FALSE(page->btn_play->Find("icon_play")->activeSelf()) << "the button offers the pause again";
  EXPECT_TRUE(page->btn_play->Find("icon_pause")->activeSelf());
  page->OnClickPlay();
  EXPECT_EQ(engine::Time::timeScale(), 0) << "the next press pauses";
}

TEST_F(BattleMainTest, TheBattleCoversThePageBelowFromItsFirstFrame) {
  Pages()->OpenPage(UIPanleName::game_main);
  // No frame has run when the alpha is first read, so a fade that started at 0 would be caught
  // here.
  auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {});
  auto* group = page->gameObject->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->alpha(), 1) << "no fade through which the lobby shows";
  Frames(1);
  EXPECT_EQ(group->alpha(), 1);
}

// Both faints are under way when the next record replaces them, and their timers would fall due a
// little under 0.8 s into the new replay. That is during its second hurt, so a stale completion
// would cut that hurt short or count it twice.
TEST_F(BattleMainTest, ASecondRecordMidReplayStartsCleanAndTheFirstOnesTimersDoNothing) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9), MakePet("b", 2, 1, 1, 9)},
                    {{Cmd("faint", R"({"to":"a"})"), Cmd("faint", R"({"to":"b"})")}});
  Frames(3);
  ASSERT_EQ(page->cmdCount, 2);
  std::vector<engine::GameObject*> roots;
  for (auto& [guid, view] : page->entityList) roots.push_back(view->goRoot);
  // The next record arrives before the faints have completed.
  Play({MakePet("c", 1, 1, 1, 9), MakePet("d", 2, 1, 1, 9)},
       {{Cmd("hurt", R"({"to":"c","num":-1})")}, {Cmd("hurt", R"({"to":"d","num":-1})")}});
  // Read before another frame runs, since a destroyed root is still readable only until its frame
  // ends.
  for (auto* root : roots) EXPECT_TRUE(root->isDestroying());
  EXPECT_EQ(page->entityList.size(), 2u);
  EXPECT_EQ(page->cmdIndex, 0);
  Watch watch;
  Watched(page, watch, [&] { return Shown(UIPanleName::battle_settle); });
  EXPECT_EQ(watch.started.size(), 2u) << "neither command skipped by the earlier replay's timers";
  EXPECT_GE(watch.started[1] - watch.started[0], BattleMain::kHurtDelay);
  EXPECT_EQ(page->cmdIndex, 2);
  // Exactly 0: completions from the earlier replay would have taken the count below it.
  EXPECT_EQ(page->cmdCount, 0);
  EXPECT_FALSE(ui_.log->Contains("battle record:"));
}

// Clears the field in the middle of a faint. The flight's tween acts on the root's transform, so
// it has to stop together with the root. Clearing does not end the replay: the faint still
// completes on time and the settlement opens over the empty field.
TEST_F(BattleMainTest, ClearBattleDestroysEachRootOnceAndEmptiesTheField) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9), MakePet("b", 2, 1, 1, 9)}, {{Cmd("faint", R"({"to":"b"})")}});
  Frames(3);
  auto* b = page->entityList.at("b")->goRoot;
  EXPECT_GT(engine::tween::Tweens::runningCount(&b->transform()), 0) << "flying off";
  page->ClearBattle();
  EXPECT_TRUE(page->entityList.empty());
  EXPECT_TRUE(b->isDestroying());
  EXPECT_EQ(engine::tween::Tweens::runningCount(&b->transform()), 0);
  Frames(300);
  page->ClearBattle();  // nothing left to destroy twice
  EXPECT_TRUE(Shown(UIPanleName::battle_settle));
}

// Each side leaves by its own edge, the left pet towards negative x and the right one towards
// positive x. The view is then hidden and put back at its slot, where a rebirth can show it again.
TEST_F(BattleMainTest, AFaintFliesOffItsOwnEdgeAndHides) {
  auto* page = Play({MakePet("a", 1, 1, 1, 9), MakePet("b", 2, 1, 1, 9)},
                    {{Cmd("faint", R"({"to":"a"})"), Cmd("faint", R"({"to":"b"})")}});
  auto* a = page->entityList.at("a").get();
  auto* b = page->entityList.at("b").get();
  Frames(12);
  EXPECT_LT(a->goRoot->transform().anchoredPosition().x, -300);
  EXPECT_GT(b->goRoot->transform().anchoredPosition().x, 300);
  // 42 frames in all, about 0.66 s: the flight is over but the command's 0.8 s are not, so the
  // views still exist and can be read.
  Frames(30);
  EXPECT_FALSE(a->goRoot->activeSelf());
  const auto home = a->goRoot->transform().position();
  EXPECT_NEAR(home.x, a->oriPos.x, 1e-4f) << "back home, hidden";
  EXPECT_NEAR(home.y, a->oriPos.y, 1e-4f);
}

// Siblings are drawn in index order, so a lower index lies behind. The fainting pet moves below
// the others for its flight and fades; its alpha must be 1 again once it is hidden, because the
// same view is used if the pet is reborn.
TEST_F(BattleMainTest, AFaintingPetPassesBehindTheOthersFadingAndComesBackWhole) {
  // c stands at slot 2 and flies off the left edge across a at slot 1.
  auto* page = Play({MakePet("a", 1, 1, 1, 9), MakePet("c", 1, 2, 1, 9), MakePet("b", 2, 1, 1, 9)},
                    {{Cmd("faint", R"({"to":"c"})")}});
  auto* a = page->entityList.at("a")->goRoot;
  auto* c = page->entityList.at("c")->goRoot;
  auto* b = page->entityList.at("b")->goRoot;
  // Makes sure that the order really has to change; if c started below a, the check after the
  // flight begins would prove nothing.
  ASSERT_GT(c->GetSiblingIndex(), a->GetSiblingIndex()) << "drawn after the pet it will pass";
  auto* group = c->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  Frames(8);
  EXPECT_LT(c->GetSiblingIndex(), a->GetSiblingIndex()) << "behind the pets it flies across";
  EXPECT_LT(c->GetSiblingIndex(), b->GetSiblingIndex());
  EXPECT_LT(group->alpha(), 1);
  Frames(30);
  EXPECT_FALSE(c->activeSelf());
  EXPECT_EQ(group->alpha(), 1) << "whole again for a rebirth";
}

TEST_F(BattleMainTest, TheEffectsOfTheReplayDrawSoftRoundParticles) {
  for (const char* path :
       {common::SlotBase::kSmokeEffect, common::SlotBase::kLightEffect, "Effect/CFX4_Sparks_Explosion_B"}) {
    auto* effect = content::KoLoader::Instance()->Instantiate(path, nullptr);
    ASSERT_NE(effect, nullptr) << path;
    auto* particles = effect->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(particles, nullptr) << path;
    EXPECT_NE(particles->sprite, nullptr) << path << ": without a sprite the particles are squares";
  }
}

// One record gathers faults of the commands and one field faults of the placement, and none of
// them may stop the replay. Faults are logged once per replay, so the second "dance" adds no line
// although its arguments differ, and neither does the second hurt of "nobody".
TEST_F(BattleMainTest, BadRecordsAreLoggedOnceEachAndPlayToTheEnd) {
  auto& data = *session::DataManager::Instance()->playerData;
  Play({MakePet("a", 1, 1, 1, 9), MakePet("b", 2, 1, 1, 9)},
       {{Cmd("dance", R"({"step":1})"), Cmd("dance", R"({"step":2})"), Cmd("hurt", R"({"to":"nobody","num":-1})"),
         Cmd("hurt", R"({"to":"nobody","num":-1})"), Cmd("hurt", "not json"),
         Cmd("move", R"({"from":"a","preindex":1,"curindex":9})"),
         Cmd("summon", R"({"from":"a","pet":{"guid":"z","slot":0,"camp":1}})")}});
  // The field is set up again from a session with a pet on both sides, one off the row and six
  // in the army.
  data.enemyPet[2] = MakePet("a", 2, 2, 1, 1);
  data.enemyPet[7] = MakePet("e7", 2, 7, 1, 1);
  // With a at slot 1, these four and the one at slot 0 the army has 1 + 4 + 1 = 6 pets, one more
  // than the row holds.
  for (std::uint32_t s = 2; s <= 5; ++s) data.armyPet[s] = MakePet("m" + std::to_string(s), 1, s, 1, 1);
  data.armyPet[0] = MakePet("m0", 1, 0, 1, 1);
  // No frame has run since Play, so the commands run just in the replay started here and each of
  // their faults is counted in one replay.
  Pages()->OpenPage(UIPanleName::battle_main);
  FramesUntil([&] { return Shown(UIPanleName::battle_settle); });
  EXPECT_TRUE(Shown(UIPanleName::battle_settle)) << "played to its end";
  for (const char* line : {"battle record: unknown command dance", "cannot find entity : nobody",
                           "battle record: arguments of hurt do not parse", "move of a to slot 9 is outside 1..5",
                           "summon of z at slot 0 is outside 1..5", "pet a stands twice on the field",
                           "enemy slot 7 is outside 1..5", "army slot 0 is outside 1..5", "the army has 6 pets"}) {
    EXPECT_EQ(ui_.log->Count(line), 1) << line;
  }
}

// Tries the last valid slot and the first invalid one with each command that names a slot, then
// with pets placed from the session. Slots run from 1 to 5.
TEST_F(BattleMainTest, SlotFiveIsOnTheFieldAndSlotSixIsNot) {
  struct Case {
    const char* name;
    std::vector<RecordCmd> turn;
    const char* fault;  // null: accepted, nothing logged
  };
  const std::vector<Case> cases = {
      {"a move to slot 5", {Cmd("move", R"({"from":"a","preindex":1,"curindex":5})")}, nullptr},
      {"a move to slot 6",
       {Cmd("move", R"({"from":"a","preindex":1,"curindex":6})")},
       "move of a to slot 6 is outside"},
      {"a summon at slot 5", {Cmd("summon", R"({"from":"a","pet":{"guid":"z","slot":5,"camp":1}})")}, nullptr},
      {"a summon at slot 6",
       {Cmd("summon", R"({"from":"a","pet":{"guid":"z","slot":6,"camp":1}})")},
       "summon of z at slot 6 is outside"},
      {"a reborn at slot 5", {Cmd("reborn", R"({"slot":5,"pet":{"guid":"a","camp":1,"tmphealth":1}})")}, nullptr},
      {"a reborn at slot 6",
       {Cmd("reborn", R"({"slot":6,"pet":{"guid":"a","camp":1,"tmphealth":1}})")},
       "reborn of a at slot 6 is outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts are made per case, so the lines of the previous case must be gone.
    ui_.log->Clear();
    // Left open, the settlement of the previous case would end the wait below before this case had
    // played.
    Pages()->ClosePage(UIPanleName::battle_settle);
    auto* page = Play({MakePet("a", 1, 1, 1, 9)}, {c.turn});
    FramesUntil([] { return Shown(UIPanleName::battle_settle); });
    if (c.fault) {
      EXPECT_EQ(ui_.log->Count(c.fault), 1);
    } else {
      // Faults of the record begin with this prefix, so its absence shows that the slot was
      // accepted without complaint.
      EXPECT_FALSE(ui_.log->Contains("battle record:"));
    }
    (void)page;
  }
  // The field's last slot takes a pet of the session; the one past it does not.
  auto& data = *session::DataManager::Instance()->playerData;
  Pages()->ClosePage(UIPanleName::battle_settle);
  ui_.log->Clear();
  data.armyPet = {{5, MakePet("five", 1, 5, 1, 1)}, {6, MakePet("six", 1, 6, 1, 1)}};
  // Pets are placed while the page opens, so the field can be checked without stepping a frame.
  auto* page = Pages()->OpenPage<BattleMain>(UIPanleName::battle_main);
  EXPECT_EQ(page->entityList.count("five"), 1u);
  EXPECT_EQ(page->entityList.count("six"), 0u);
  EXPECT_EQ(ui_.log->Count("army slot 6 is outside 1..5"), 1);
}

// Both parts of an entry must match: kind 12 first and an ignored id second. [12] has no id to
// compare, [11,9002] has the wrong kind, and 9004 is not on the ignored list, so these three play
// in full.
TEST_F(BattleMainTest, OnlyASkillEntryNamingAnIgnoredSkillSkipsTheCommand) {
  struct Case {
    const char* effs;
    bool skipped;
  };
  // Kind 12 with an ignored id; kind 12 without an id; an ignored id under another kind.
  const Case cases[] = {{"[[12,9002]]", true}, {"[[12]]", false}, {"[[11,9002]]", false}, {"[[12,9004]]", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effs);
    Pages()->ClosePage(UIPanleName::battle_settle);
    auto* page = Play({MakePet("a", 1, 1, 1, 9)},
                      {{Cmd("skill", std::string(R"({"from":"a","targets":["a"],"effs":)") + c.effs + "}")}});
    Frames(3);  // loaded, then run
    // A skill that is not skipped takes 0.8 s, about 51 frames, so it is still counted after
    // three, while a skipped one has completed.
    EXPECT_EQ(page->cmdCount, c.skipped ? 0 : 1);
  }
}

}  // namespace
}  // namespace battle
