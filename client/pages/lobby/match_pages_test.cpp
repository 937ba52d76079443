/*
 * Tests the main page, the versus pages and the in-round menu from the player's side: taps go in,
 * and the tests look at the page state and at the frames a loopback server received. Traffic runs
 * on two separate paths. What the pages send really crosses the connection and is read back with
 * Sent and SentSoFar, while server messages are encoded and handed to NetworkBridge::Receive, so
 * their effect can be checked without waiting for the network. Game time passes only through the
 * frames a test runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/config/table_manager.h"
#include "client/content/ko_loader.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/test_server.h"
#include "client/net/zo_network.h"
#include "client/pages/lobby/game_main.h"
#include "client/pages/lobby/game_setting.h"
#include "client/pages/lobby/lobby_pages.h"
#include "client/pages/lobby/lobby_test_support.h"
#include "client/pages/lobby/versus_match_panel.h"
#include "client/pages/lobby/versus_panel.h"
#include "client/session/data_manager.h"
#include "client/session/login_impl.h"
#include "client/ui/count_down_time.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_test_support.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/resources/resources.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/ui_camera.h"
#include "wire/Player.pb.h"

namespace lobby {
namespace {

using net::loopback::TestServer;
using ui::UIManager;
using ui::UIPanleName;

// The lobby's pages on the real views, connected to a loopback server that records what the
// client sends; the server's frames are fed in directly.
class GameMainTest : public ::testing::Test {
 protected:
  // The order matters: the pages must be registered before one can be opened, and the connection
  // stands before the main page opens, so whatever a test sends arrives on connection 0, the one
  // Sent and SentSoFar read. A failed ASSERT here keeps the test body from running with main_
  // still null.
  void SetUp() override {
    testing::RegisterPagesOnRealViews();

    ASSERT_EQ(testing::ConnectToLoopback(server_.port()), 0);
    ASSERT_TRUE(server_.WaitForConnections(1));

    main_ = UIManager::Instance()->OpenPage<GameMain>(UIPanleName::game_main, PageType::gamemain);
    ASSERT_NE(main_, nullptr);
  }
  // Draining after the close runs what the connection has posted so far, so that it does not run
  // during the next test.
  void TearDown() override {
    net::ZoNetwork::Instance()->Close();
    foundation::Loom::Drain();
  }

  // One frame is 0.1 s of game time, set by RegisterPagesOnRealViews. Frames(11) is therefore 1.1
  // s, one frame more than a 1 s timer needs on paper, which allows for the rounding of the 0.1 s
  // steps.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::RunFrame();
  }

  // Plays the server's part of a match update. The start time is left unset, so endTime is also
  // the length of the window in seconds: 30 means a countdown from 30.
  static void MatchUpdate(std::uint32_t count, std::uint64_t endTime, std::uint32_t status = 1) {
    ::MatchUpdate update;
    update.set_count(count);
    update.set_max(8);
    update.set_end_time(endTime);
    update.set_status(status);
    net::NetworkBridge::Receive(net::Protocol::S2C_MATCH_UPDATE, 0, net::NetworkBridge::Encode(update));
  }

  // A tap reaches what lies on top at that place, so a mask over the button swallows it. The tests
  // that check the mask rely on this.
  static void Tap(engine::GameObject* go) { ui::testing::Tap(go); }

  // What the client sent, without the sentinels; waits until `n` frames arrived.
  std::vector<net::loopback::ClientFrame> Sent(std::size_t n) {
    // The server counts sentinels as frames too, so they are added to the number waited for. A
    // time-out is not reported here: the caller then gets fewer frames than it asked for and has
    // to check the size.
    server_.WaitForFrames(0, n + sentinels_, std::chrono::seconds(5));
    std::vector<net::loopback::ClientFrame> frames;
    for (auto& f : server_.Frames(0)) {
      if (f.id != kSentinel) frames.push_back(std::move(f));
    }
    return frames;
  }
  // Sends a sentinel behind whatever the page sent: frames leave in order, so once the sentinel
  // has arrived everything sent before it has too, and the count is final.
  std::size_t SentSoFar() {
    net::ZoNetwork::Instance()->SendMsg(kSentinel, std::vector<std::uint8_t>());
    ++sentinels_;
    // Compares against all sentinels sent in this test, not just the newest. After one match
    // request and a first call, the server holds two frames, one of them a sentinel, and the
    // result is 1. While the sentinel is missing, the loop waits for one frame more than it has
    // just counted, so it looks again only when something new came in or 5 s passed.
    for (;;) {
      const auto frames = server_.Frames(0);
      std::size_t sentinels = 0;
      for (const auto& f : frames) sentinels += f.id == kSentinel;
      if (sentinels == sentinels_) return frames.size() - sentinels;
      if (!server_.WaitForFrames(0, frames.size() + 1, std::chrono::seconds(5))) {
        ADD_FAILURE() << "the sentinel never arrived";
        return frames.size() - sentinels;
      }
    }
  }
  // Must differ from every id the pages send, because Sent drops each frame that carries it.
  static constexpr std::uint32_t kSentinel = 0x7FFE;
  std::size_t sentinels_ = 0;

  // Both roots are checked, since a half-done switch could show both or neither.
  bool SelectionShown() const { return main_->selectModeRoot->activeSelf() && !main_->matchModeRoot->activeSelf(); }
  // The last child under mNormal counts as the topmost page.
  static bool OnTop(const ui::UIBase* page) {
    auto* normal = UIManager::Instance()->mNormal;
    return page->isOpening && normal->GetChild(normal->childCount() - 1) == page->gameObject;
  }
  bool MaskShown() const {
    auto* mask = UIManager::Instance()->Find(UIPanleName::comm_mask);
    return mask && mask->isOpening;
  }

  ui::testing::UIFixture ui_;
  TestServer server_;
  // Borrowed from the UI manager; the fixture does not delete it.
  GameMain* main_ = nullptr;
};

// Runs against the real view, so a node renamed in the resources fails here, with the missing path
// in the message.
TEST_F(GameMainTest, ViewHoldsEveryPathThePageLooksUp) {
  for (const auto& widget : main_->Widgets()) {
    EXPECT_NE(main_->gameObject->Find(widget.path), nullptr) << widget.path;
  }
  EXPECT_NE(main_->cdt, nullptr);
  EXPECT_TRUE(SelectionShown());
  EXPECT_EQ(main_->pageType, PageType::gamemain);
}

TEST_F(GameMainTest, MatchUpdatesDriveTheMatchPanel) {
  struct Case {
    const char* name;
    bool update;  // false: Refresh(match) with no update received
    std::uint32_t count;
    std::uint64_t endTime;
    std::uint32_t status;
    bool selection;
    const char* player;
    const char* countdownAfterOneSecond;  // null: the countdown stays hidden
  };
  // The expected text is the window less one tick: 30 s gives 00:29, and 75 s gives 74 s, shown as
  // 01:14. With status 2 the count of 1 must not reach the label, which stays at 0.
  const Case cases[] = {
      {"refresh before any update", false, 0, 0, 0, false, "玩家:0", nullptr},
      {"status 2 first ends on the selection", true, 1, 15, 2, true, "玩家:0", nullptr},
      {"three players, 30 s left", true, 3, 30, 1, false, "玩家:3", "00:29"},
      {"a longer window", true, 5, 75, 1, false, "玩家:5", "01:14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one page, so the stored update, the label and the countdown are put back by
    // hand; otherwise a case could pass on what the one before it left behind.
    main_->MatchUpdateData.reset();
    ui::SetLabel(main_->txt_currentPlayer, "玩家:0");
    main_->cdt->SetEnabled(false);
    main_->txt_matchCountDown->SetActive(false);
    main_->Refresh(PageType::gamemain);
    // A hidden countdown keeps its old text, so the cases without one compare with this value
    // rather than with a fixed string.
    const std::string countdownBefore = ui::GetLabel(main_->txt_matchCountDown);

    if (c.update) {
      MatchUpdate(c.count, c.endTime, c.status);
    } else {
      main_->Refresh(PageType::match);
    }
    Frames(11);  // one tick of the countdown's 1 s timer

    EXPECT_EQ(SelectionShown(), c.selection);
    EXPECT_NE(main_->matchModeRoot->activeSelf(), c.selection);
    EXPECT_EQ(ui::GetLabel(main_->txt_currentPlayer), c.player);
    EXPECT_TRUE(main_->isOpening);
    if (c.countdownAfterOneSecond) {
      EXPECT_TRUE(main_->txt_matchCountDown->activeSelf());
      EXPECT_EQ(ui::GetLabel(main_->txt_matchCountDown), c.countdownAfterOneSecond);
    } else {
      EXPECT_FALSE(main_->txt_matchCountDown->activeSelf());
      EXPECT_EQ(ui::GetLabel(main_->txt_matchCountDown), countdownBefore);
    }
  }
}

TEST_F(GameMainTest, ArenaMatchesAndTheBackButtonCancelsOnce) {
  Tap(main_->btn_arena);
  auto sent = Sent(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, net::Protocol::C2S_MATCH);
  ::Match match;
  // The type tells the two ways into a match apart: 1 from the arena button, 2 from the public
  // room in the versus test.
  ASSERT_TRUE(match.ParseFromArray(sent[0].body.data(), static_cast<int>(sent[0].body.size())));
  EXPECT_EQ(match.type(), 1u);
  EXPECT_TRUE(MaskShown());

  // The mask covers the back button until the server's first answer.
  Tap(main_->btn_back);
  EXPECT_EQ(SentSoFar(), 1u);
  MatchUpdate(1, 15);
  EXPECT_FALSE(MaskShown());
  EXPECT_FALSE(SelectionShown());

  Tap(main_->btn_back);
  sent = Sent(2);
  // SentSoFar makes the count final, which shows that one tap sent one cancel. Sent alone could
  // miss a second one still on its way.
  ASSERT_EQ(SentSoFar(), 2u);
  EXPECT_EQ(sent[1].id, net::Protocol::C2S_MATCH_CANCEL);
  EXPECT_TRUE(sent[1].body.empty());
  EXPECT_TRUE(ui_.log->Contains("C2S_MATCH_CANCEL"));
  EXPECT_FALSE(main_->cdt->canCallback);
  // No server message was fed in after the tap, so the page goes back to the selection by itself,
  // without waiting for an answer.
  EXPECT_TRUE(SelectionShown());
  EXPECT_TRUE(main_->isOpening) << "the main page stays shown";
  EXPECT_EQ(UIManager::Instance()->uiCacheQueue.back(), main_);
}

TEST_F(GameMainTest, ARefusedMatchLeavesLaterMasksToTheirOwners) {
  // The data manager's handler closes the mask of a refused request, once.
  auto* data = session::DataManager::Instance();
  const net::MsgHandler closeOnError(data, &session::DataManager::OnErrorCode);
  // Unregistering first leaves exactly one registration, whether or not the data manager had
  // already made its own.
  net::NetworkBridge::Unregister(net::Protocol::S2C_ERROR_CODE, closeOnError);
  net::NetworkBridge::Register(net::Protocol::S2C_ERROR_CODE, closeOnError);

  ui::testing::Click(main_->btn_arena);
  ErrCode refused;
  refused.set_code(1);
  // The error names the request it refuses, here the match that opened the mask.
  refused.set_netid(net::Protocol::C2S_MATCH);
  net::NetworkBridge::Receive(net::Protocol::S2C_ERROR_CODE, 0, net::NetworkBridge::Encode(refused));
  EXPECT_FALSE(MaskShown());

  // Another request's mask is not the match's to close.
  UIManager::Instance()->OpenWaitPage();
  // This update arrives after the match's own mask has gone, so the page must no longer think that
  // a mask is its to close.
  MatchUpdate(1, 15);
  EXPECT_TRUE(MaskShown());
  UIManager::Instance()->CloseWaitPage();
}

TEST_F(GameMainTest, ShopHatsAndMenuOpenTheirPages) {
  config::TableManager::Instance()->Init();  // the offers
  // The keys are easy to mix up: the main page's menu button opens settings_panel, while
  // game_setting is the menu used during a round.
  const struct {
    engine::GameObject* button;
    const char* page;
  } cases[] = {{main_->btn_shop, UIPanleName::game_bg},
               {main_->btn_hat, UIPanleName::game_hat},
               {main_->btn_menu, UIPanleName::settings_panel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    ui::testing::Click(c.button);
    EXPECT_TRUE(UIManager::Instance()->Find(c.page)->isOpening);
    UIManager::Instance()->ClosePage(c.page);
  }
  EXPECT_EQ(UIManager::Instance()->mPop->childCount(), 0) << "no toast";
  EXPECT_EQ(SentSoFar(), 0u);
}

TEST_F(GameMainTest, ThePointsBalanceFollowsTheServersRecord) {
  auto& data = session::DataManager::Instance()->playerData;
  // No login has run in this fixture, so there may be no player record to write the points to.
  if (!data) data = std::make_unique<session::PlayerData>();
  ASSERT_NE(main_->txt_points, nullptr);
  EXPECT_EQ(ui::GetLabel(main_->txt_points), "0");
  // The same record is both stored and sent, so the test holds whichever of the two the page reads
  // its balance from.
  data->charSkins.set_points(35);
  net::NetworkBridge::Receive(net::Protocol::S2C_SKINS, 0, net::NetworkBridge::Encode(data->charSkins));
  EXPECT_EQ(ui::GetLabel(main_->txt_points), "35");
}

// The message changes nothing on the page, which stays open after a full match of 8 as well.
TEST_F(GameMainTest, EnterChessIsOnlyLogged) {
  MatchUpdate(8, 3, 1);
  net::NetworkBridge::Receive(net::Protocol::S2C_ENTER_CHESS, 0, {});
  EXPECT_TRUE(ui_.log->Contains("S2C_ENTER_CHESS  等待发送数据"));
  EXPECT_TRUE(main_->isOpening);
}

TEST_F(GameMainTest, EveryLobbyViewHoldsThePathsItsPageLooksUp) {
  // The keys are opened through the base class, so a page added to this list needs no code of its
  // own here.
  for (const char* key : {UIPanleName::versus_panel, UIPanleName::versus_match_panel, UIPanleName::game_setting}) {
    SCOPED_TRACE(key);
    auto* page = UIManager::Instance()->OpenPage(key);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->gameObject, nullptr);
    for (const auto& widget : page->Widgets()) EXPECT_NE(page->gameObject->Find(widget.path), nullptr) << widget.path;
    UIManager::Instance()->ClosePage(key);
  }
}

TEST_F(GameMainTest, VersusPageSendsOnlyThePublicRoomRequest) {
  Tap(main_->btn_versus);
  auto* versus = dynamic_cast<VersusPanel*>(UIManager::Instance()->Find(UIPanleName::versus_panel));
  ASSERT_NE(versus, nullptr);
  ASSERT_TRUE(versus->isOpening);
  EXPECT_EQ(UIManager::Instance()->uiCacheQueue.back(), versus);
  EXPECT_TRUE(OnTop(versus));

  // Clearing first makes the list below exact: each of the two private-room buttons plays its
  // click sound once and sends nothing.
  ui_.sounds.clear();
  Tap(versus->btn_private_room);
  Tap(versus->btn_cteate_private_room);
  EXPECT_EQ(SentSoFar(), 0u);
  EXPECT_EQ(ui_.sounds, (std::vector<std::string>{"anniu_button", "anniu_button"}));

  Tap(versus->btn_joinPublicRoom);
  auto sent = Sent(1);
  ASSERT_EQ(SentSoFar(), 1u);
  EXPECT_EQ(sent[0].id, net::Protocol::C2S_MATCH);
  ::Match match;
  ASSERT_TRUE(match.ParseFromArray(sent[0].body.data(), static_cast<int>(sent[0].body.size())));
  EXPECT_EQ(match.type(), 2u);
  // Joining brings the main page back to the front, both in the manager's queue and in the drawing
  // order, because that page shows the match once an update arrives.
  EXPECT_EQ(UIManager::Instance()->uiCacheQueue.back(), main_);
  EXPECT_TRUE(OnTop(main_));
  EXPECT_TRUE(SelectionShown()) << "the selection stays until the server's update";

  MatchUpdate(2, 15);
  EXPECT_FALSE(SelectionShown());
  EXPECT_EQ(ui::GetLabel(main_->txt_currentPlayer), "玩家:2");
}

TEST_F(GameMainTest, VersusBackButtonReturnsToTheMainPage) {
  Tap(main_->btn_versus);
  auto* versus = UIManager::Instance()->Find(UIPanleName::versus_panel);
  Tap(versus->btn_close);
  EXPECT_FALSE(versus->isOpening);
  EXPECT_TRUE(main_->isOpening);
  EXPECT_EQ(SentSoFar(), 0u);
}

TEST_F(GameMainTest, StandAloneMatchPageCountsDownTheWindowAndCancels) {
  struct Case {
    const char* name;
    std::uint64_t start, end;
    std::uint32_t status;
    bool shown;
    const char* countdownAfterOneSecond;
  };
  // The window is end less start: 120 - 100 = 20 s, so 00:19 after one tick. With the two reversed
  // the page still opens, but no long countdown may come out of the negative difference, hence the
  // check that second stays below 20.
  const Case cases[] = {
      {"window of 20 s", 100, 120, 1, true, "00:19"},
      {"start after end counts nothing", 120, 100, 1, true, nullptr},
      {"status 2 closes the page", 0, 15, 2, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::MatchUpdate update;
    update.set_count(4);
    update.set_start_time(c.start);
    update.set_end_time(c.end);
    update.set_status(c.status);
    auto* page = UIManager::Instance()->OpenPage<VersusMatchPanel>(UIPanleName::versus_match_panel, update);
    ASSERT_NE(page, nullptr);
    Frames(11);
    EXPECT_EQ(page->isOpening, c.shown);
    if (c.shown) {
      EXPECT_EQ(ui::GetLabel(page->txt_currentPlayer), "玩家:4");
      EXPECT_LT(page->cdt->second, 20);
    }
    if (c.countdownAfterOneSecond) {
      EXPECT_EQ(ui::GetLabel(page->txt_matchCountDown), c.countdownAfterOneSecond);
    }
    UIManager::Instance()->ClosePage(UIPanleName::versus_match_panel);
  }

  ::MatchUpdate update;
  // The status is left unset, so it is not the 2 that closes the page, and the back button can be
  // tapped.
  update.set_end_time(15);
  auto* page = UIManager::Instance()->OpenPage<VersusMatchPanel>(UIPanleName::versus_match_panel, update);
  // The log is emptied so that the cancel line found below can only come from this tap.
  ui_.log->Clear();
  Tap(page->btn_close);
  auto sent = Sent(1);
  ASSERT_EQ(SentSoFar(), 1u);
  EXPECT_EQ(sent[0].id, net::Protocol::C2S_MATCH_CANCEL);
  EXPECT_TRUE(ui_.log->Contains("C2S_MATCH_CANCEL"));
  EXPECT_FALSE(page->isOpening);
  EXPECT_FALSE(page->cdt->canCallback);
}

TEST_F(GameMainTest, GiveUpAlertAsksFirstAndTheAnswerClosesTheRound) {
  auto* manager = UIManager::Instance();
  auto* setting = manager->OpenPage<GameSetting>(UIPanleName::game_setting);
  ASSERT_NE(setting, nullptr);

  // Looks the alert up anew on each call, as it is opened twice in this test. It uses EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  auto alertButton = [&](const char* path) {
    auto* alert = manager->Find(UIPanleName::comm_alert);
    EXPECT_TRUE(alert && alert->isOpening);
    return alert ? alert->gameObject->Find(path) : nullptr;
  };
  Tap(setting->bt_giveup);
  EXPECT_EQ(ui::GetLabel(alertButton("_txt")), "放弃会清除当前回合数据，确定要放弃吗");
  EXPECT_EQ(ui::GetLabel(alertButton("_bt_yes")), "确定");
  EXPECT_EQ(ui::GetLabel(alertButton("_bt_no")), "取消");
  // Declining must leave no trace: nothing is sent and the menu stays open, so the same button can
  // be tapped again below.
  Tap(alertButton("_bt_no"));
  EXPECT_FALSE(manager->Find(UIPanleName::comm_alert)->isOpening);
  EXPECT_EQ(SentSoFar(), 0u);
  EXPECT_TRUE(setting->isOpening);

  Tap(setting->bt_giveup);
  Tap(alertButton("_bt_yes"));
  EXPECT_FALSE(manager->Find(UIPanleName::comm_alert)->isOpening);
  EXPECT_TRUE(MaskShown());
  auto sent = Sent(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, net::Protocol::C2S_CHESS_GIVEUP);
  EXPECT_TRUE(sent[0].body.empty());

  // Code 0 with an empty body is the server's consent. It leads to GameSetting::OnGiveUpAnswer,
  // which removes the mask and closes the menu.
  net::NetworkBridge::Receive(net::Protocol::C2S_CHESS_GIVEUP, 0, {});
  EXPECT_FALSE(MaskShown());
  EXPECT_FALSE(setting->isOpening);
  EXPECT_NE(setting->gameObject, nullptr) << "closed without release";
}

TEST_F(GameMainTest, SettingMenuClosesByItsBackButtonOrAClickBesideTheButtons) {
  auto* manager = UIManager::Instance();
  auto* setting = manager->OpenPage<GameSetting>(UIPanleName::game_setting);
  Tap(setting->bt_back);
  EXPECT_FALSE(setting->isOpening);

  manager->OpenPage(UIPanleName::game_setting);
  // A corner of the view, far from both buttons.
  engine::LayoutRebuilder::RebuildAll();
  const auto& t = setting->gameObject->transform();
  const auto r = t.rect();
  // The point lies 20 units inside the rectangle's corner, so a rectangle starting at (-100, -50)
  // gives (-80, -30). It is in the view's own space and has to pass through world space to become
  // the screen position that the input expects.
  const auto p = engine::UICamera::WorldToScreenPoint(t.TransformPoint({r.x + 20, r.y + 20, 0})).xy();
  engine::Input::PointerMove(p);
  engine::Input::PointerDown(p);
  // Press and release each get a frame of their own, so the UI sees them one after the other and
  // can make a click of them.
  Frames(1);
  engine::Input::PointerUp(p);
  Frames(1);
  EXPECT_FALSE(setting->isOpening);
  EXPECT_EQ(SentSoFar(), 0u);
}

}  // namespace
}  // namespace lobby
