#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "client/content/ko_loader.h"
#include "client/foundation/event_system.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/test_server.h"
#include "client/net/thread_scheduler.h"
#include "client/net/virtual_net_scheduler.h"
#include "client/net/zo_network.h"
#include "client/net/zo_network_test_support.h"
#include "client/pages/lobby/game_login.h"
#include "client/pages/lobby/lobby_test_support.h"
#include "client/pages/lobby/page_type.h"
#include "client/session/data_manager.h"
#include "client/session/login_impl.h"
#include "client/ui/comm_alert.h"
#include "client/ui/reconnect_panel.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_test_support.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/resources/resources.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/store_sdk.h"
#include "server/local_store_service.h"
#include "wire/Player.pb.h"
#include "wire/error_code.h"

namespace lobby {
namespace {

using ui::UIManager;
using ui::UIPanleName;

// The UI root with the real views of the build's resource store and every page registered.
class LobbyPagesTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::RegisterPagesOnRealViews(); }

  // Hands the page code an encoded answer with result code 0, as if it had come from the server,
  // so the caller needs no connection.
  static void EnterGame(std::uint32_t state) {
    GameInfo info;
    info.set_state(state);
    net::NetworkBridge::Receive(net::Protocol::S2C_ENTER_GAME, 0, net::NetworkBridge::Encode(info));
  }

  // A key without a page and a page that is closed both count as not shown.
  static bool Shown(const char* key) {
    auto* page = UIManager::Instance()->Find(key);
    return page && page->isOpening;
  }

  static std::string Label(engine::GameObject* go) { return ui::GetLabel(go); }

  ui::testing::UIFixture ui_;
};

// The bindings are paths into the real view, so an object renamed there fails here and the message
// names its path.
TEST_F(LobbyPagesTest, LoginViewHoldsEveryPathThePageLooksUp) {
  auto* login = UIManager::Instance()->OpenPage<GameLogin>(UIPanleName::game_login);
  ASSERT_NE(login, nullptr);
  for (const auto& widget : login->Widgets()) {
    EXPECT_NE(login->gameObject->Find(widget.path), nullptr) << widget.path;
  }
  EXPECT_NE(login->input_user, nullptr);
  EXPECT_NE(login->btn_login, nullptr);
}

// What decides is whether the login page is open, not the reconnecting flag alone: with the flag
// set, the player is led on from the login page but left alone elsewhere.
TEST_F(LobbyPagesTest, EnterGameLeadsOnFromTheLoginPage) {
  struct Case {
    const char* name;
    bool reconnecting;
    bool loginShown;
    std::uint32_t state;
    bool leadsOn;  // loading screen opened and the login page released
  };
  const Case cases[] = {
      {"first login", false, true, 1, true},
      {"state 0 stays on the loading screen", false, true, 0, true},
      {"reconnecting from another page", true, false, 1, false},
      // The connection was lost before the first login went through: the player is still on
      // the login page and must reach the main page once the overlay's relogin succeeds.
      {"reconnecting on the login page", true, true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* manager = UIManager::Instance();
    // A loading screen left open by the case before would be taken for this case's own.
    manager->CloseGameLoading();
    if (c.loginShown) manager->OpenPage(UIPanleName::game_login);
    session::DataManager::Instance()->isReconnecting = c.reconnecting;
    // The third case expects no log line for state 1, and the first case has already written one,
    // so the log has to start empty.
    ui_.log->Clear();

    EnterGame(c.state);

    EXPECT_EQ(Shown(UIPanleName::game_loading), c.leadsOn);
    EXPECT_EQ(ui_.log->Contains("S2C_ENTER_GAME : " + std::to_string(c.state)), c.leadsOn);
    EXPECT_FALSE(Shown(UIPanleName::game_login));
    if (c.leadsOn) {
      // The page object stays findable after the release and only its view is gone, which lets the
      // next case open the same key again.
      EXPECT_EQ(manager->Find(UIPanleName::game_login)->gameObject, nullptr) << "released";
    }
    session::DataManager::Instance()->isReconnecting = false;
  }
}

// Runs 0.1 s frames until the overlay has made `attempt` attempts; the frames it took, or -1.
int FramesUntilAttempt(ui::ReconnectPanel* panel, int attempt, int limit = 200) {
  // An attempt made in the very first frame gives 1. The default limit of 200 frames is 20 s of
  // game time, four times the longest pause between attempts.
  for (int frame = 1; frame <= limit; ++frame) {
    engine::Engine::RunFrame();
    if (panel->tryCount >= attempt) return frame;
  }
  return -1;
}

// Null stands for both no alert page and a closed one, so the result serves as a check as well as
// a pointer.
ui::CommAlert* ShownAlert() {
  auto* alert = dynamic_cast<ui::CommAlert*>(UIManager::Instance()->Find(UIPanleName::comm_alert));
  return alert && alert->isOpening ? alert : nullptr;
}

// The same checks run twice: the click on the retry button at the end of the first round starts
// the second, which proves that the count, the label and the pauses all begin again.
TEST_F(LobbyPagesTest, ReconnectOverlayBacksOffThenOffersARetryOrTheWayBackToLogin) {
  auto* manager = UIManager::Instance();
  // The main page is opened first so that the way back to login has a page to close, which the
  // last checks look for.
  manager->OpenPage(UIPanleName::game_main, PageType::gamemain);
  auto* panel = manager->OpenPage<ui::ReconnectPanel>(UIPanleName::reconnect);
  ASSERT_NE(panel, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first round" : "after the retry");
    EXPECT_TRUE(session::DataManager::Instance()->isReconnecting);
    EXPECT_EQ(Label(panel->txt_label), "断线重连中...(1/7)");
    // Pauses of 1, 2, 4, 5, 5, 5 s between the attempts (a frame more where 0.1 s steps round down).
    int attempt = 2;
    // The six entries lead to attempts 2 to 7; the first, 10 frames of 0.1 s, is the 1 s before
    // attempt 2.
    for (int pauseFrames : {10, 20, 40, 50, 50, 50}) {
      const int frames = FramesUntilAttempt(panel, attempt);
      EXPECT_GE(frames, pauseFrames) << "attempt " << attempt;
      EXPECT_LE(frames, pauseFrames + 1) << "attempt " << attempt;
      EXPECT_EQ(Label(panel->txt_label), fmt::format("断线重连中...({}/7)", attempt));
      ++attempt;
    }
    EXPECT_EQ(ShownAlert(), nullptr);
    // The last attempt has failed (nothing is connecting): the alert comes in the next frame.
    engine::Engine::RunFrame();
    auto* alert = ShownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(Label(alert->txt), "网络连接失败,请检查网络后重试");
    EXPECT_EQ(Label(alert->bt_yes), "重试");
    EXPECT_EQ(Label(alert->bt_no), "返回登录");
    // Waiting for an eighth attempt runs the full 200 frames, and -1 says that the count never got
    // there.
    EXPECT_EQ(FramesUntilAttempt(panel, 8), -1) << "no attempt while the alert is up";
    EXPECT_TRUE(Shown(UIPanleName::reconnect));
    if (round == 0) ui::testing::Click(alert->bt_yes);  // the count starts again, with an attempt at once
  }
  ui::testing::Click(ShownAlert()->bt_no);
  EXPECT_EQ(ShownAlert(), nullptr);
  EXPECT_FALSE(Shown(UIPanleName::reconnect));
  EXPECT_FALSE(Shown(UIPanleName::game_main));
  EXPECT_TRUE(Shown(UIPanleName::game_login));
  EXPECT_FALSE(session::DataManager::Instance()->isReconnecting);
}

TEST_F(LobbyPagesTest, ALossBeforeTheServerTookThePlayerBackDoesNotRestartTheCount) {
  auto* manager = UIManager::Instance();
  auto* panel = manager->OpenPage<ui::ReconnectPanel>(UIPanleName::reconnect);
  ASSERT_NE(panel, nullptr);
  ASSERT_GT(FramesUntilAttempt(panel, 2), 0);
  // The second attempt's connection is lost before its login went through.
  manager->ShowReconnect();
  EXPECT_EQ(panel->tryCount, 2);
  EXPECT_EQ(Label(panel->txt_label), "断线重连中...(2/7)");
  const int frames = FramesUntilAttempt(panel, 3);
  EXPECT_GE(frames, 20);  // the pace goes on: 2 s after the second attempt
  EXPECT_LE(frames, 21);

  manager->OpenWaitPage();
  EnterGame(1);
  EXPECT_TRUE(ui_.log->Contains("重连成功"));
  EXPECT_FALSE(session::DataManager::Instance()->isReconnecting);
  EXPECT_FALSE(Shown(UIPanleName::comm_mask)) << "a request lost with the connection keeps no mask";
  EXPECT_TRUE(Shown(UIPanleName::reconnect));
  // The overlay stays for about 2 s after the success: it is still there after 19 frames (1.9 s)
  // and gone after 22 (2.2 s).
  for (int frame = 0; frame < 19; ++frame) engine::Engine::RunFrame();
  EXPECT_TRUE(Shown(UIPanleName::reconnect));
  for (int frame = 0; frame < 3; ++frame) engine::Engine::RunFrame();
  EXPECT_FALSE(Shown(UIPanleName::reconnect));
  net::ZoNetwork::Instance()->StopHeart();

  // A loss after the server took the player back starts a new count.
  manager->ShowReconnect();
  EXPECT_EQ(panel->tryCount, 1);
  EXPECT_EQ(Label(panel->txt_label), "断线重连中...(1/7)");
  session::DataManager::Instance()->isReconnecting = false;
}

TEST_F(LobbyPagesTest, AnAttemptThatGotThroughIsNotCutOffWhileItLogsIn) {
  foundation::Loom::Instance();
  net::loopback::TestServer server;
  auto* network = net::ZoNetwork::Instance();
  int result = -1;
  network->Connect("127.0.0.1", server.port(), [&](int code) { result = code; });
  // The callback changes the result from -1 while the frames run. The sleeps of up to 5000 rounds
  // add up to 1 s, so a connection that never answers ends in the failed assertion and not in a
  // hang.
  for (int i = 0; i < 5000 && result == -1; ++i) {
    engine::Engine::RunFrame();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_EQ(result, 0);
  // The overlay opens over a live connection. The 140 frames it is then watched for are 14 s,
  // which stays inside the 15 s.
  auto* panel = UIManager::Instance()->OpenPage<ui::ReconnectPanel>(UIPanleName::reconnect);
  ASSERT_NE(panel, nullptr);
  // Connected, the store's part under way (its screen may be up): no new attempt for 15 s.
  EXPECT_EQ(FramesUntilAttempt(panel, 2, 140), -1);
  // Its connection ends: the attempts go on at their pace.
  network->Close();
  // The 1 s pause before the second attempt runs from the close, not from the overlay's opening 14
  // s earlier, hence 10 or 11 frames.
  const int frames = FramesUntilAttempt(panel, 2);
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 11);
  session::DataManager::Instance()->isReconnecting = false;
}

// The frames run far ahead of the connection here, as they do with a fixed time step on a busy
// machine: an attempt still connecting, or whose C2S_LOGIN waits for its answer, must end by its
// own limit before the next one starts.
TEST_F(LobbyPagesTest, AnAttemptUnderWayIsNotCutOffHoweverFarTheFramesRunAhead) {
  const auto data = std::filesystem::temp_directory_path() / "lobby_test_attempt_under_way";
  std::filesystem::remove_all(data);
  ASSERT_TRUE(engine::Application::SetDataPath(data));
  foundation::Loom::Instance();
  auto clock = std::make_shared<net::VirtualNetScheduler>();
  auto* network = net::ZoNetwork::Instance();
  network->SetScheduler(clock);
  auto options = network->options();
  // Long enough for the hundred frames below to run well within it.
  options.connectTimeoutMs = 1000;
  network->SetOptions(options);
  net::testing::SilentListener silent;  // a connect to it gets no answer
  net::loopback::TestServer mute;       // takes the login and never answers it
  pawarena::server::LocalStoreService store;  // the login's token comes from a real store service
  session::LoginSettings settings;
  settings.store = {"abcdefghij01234567", "token", store.url(), "cn", 500, "pawfan"};
  // Frames until `done`, waiting for the connection's threads between them; false past the limit.
  auto framesUntil = [](auto done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      engine::Engine::RunFrame();
      foundation::Loom::WaitForPost(std::chrono::milliseconds(5));
    }
    return done();
  };
  struct Case {
    const char* name;
    int port;
  };
  const Case cases[] = {{"connecting", silent.port()}, {"waiting for the answer", mute.port()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.serverPort = c.port;
    session::LoginImpl login(settings);
    session::LoginImpl::SetCurrent(&login);
    login.HoldNextAutoLogin();
    login.TapInit();
    auto* panel = UIManager::Instance()->OpenPage<ui::ReconnectPanel>(UIPanleName::reconnect);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->tryCount, 1);
    if (c.port == mute.port()) {
      ASSERT_TRUE(framesUntil([&] { return login.awaitingAnswer(); }));
      ASSERT_TRUE(mute.WaitForFrames(0, 1));
    }
    EXPECT_EQ(FramesUntilAttempt(panel, 2, 100), -1) << "ten seconds of frames, no second attempt";
    EXPECT_NE(network->state(), net::ConnectionState::closed);
    EXPECT_LE(mute.ConnectionCount(), 1u);
    // The attempt's own limit ends it: the connect's time-out, or the login's on the net clock.
    clock->AdvanceBy(std::chrono::milliseconds(settings.loginTimeoutMs));
    ASSERT_TRUE(framesUntil([&] { return network->state() == net::ConnectionState::closed; }));
    EXPECT_EQ(panel->tryCount, 1);
    const int frames = FramesUntilAttempt(panel, 2);
    EXPECT_GE(frames, 10) << "the pause counts from the end of the attempt";
    EXPECT_LE(frames, 12);
    network->Close();
    session::DataManager::Instance()->isReconnecting = false;
    UIManager::Instance()->ClosePage(UIPanleName::reconnect);
    session::LoginImpl::Reset();
  }
  network->SetOptions(net::ZoNetwork::Options());
  network->SetScheduler(std::make_shared<net::ThreadScheduler>());
  store::StoreSdk::Reset();
  store::AntiAddiction::Reset();
  std::filesystem::remove_all(data);
}

TEST_F(LobbyPagesTest, AServerThatClosesEveryConnectionGetsSevenPacedAttemptsThenTheAlert) {
  // The store stand-in keeps its account in the data folder.
  const auto data = std::filesystem::temp_directory_path() / "lobby_test_closing_server";
  std::filesystem::remove_all(data);
  ASSERT_TRUE(engine::Application::SetDataPath(data));
  foundation::Loom::Instance();
  net::loopback::TestServer server({.closeOnAccept = true});
  session::LoginSettings settings;
  // The overlay's own attempts use these settings too, so all connections land on this server and
  // can be counted there.
  settings.serverPort = server.port();
  settings.store = {"abcdefghij01234567", "token", "https://store.example", "cn", 500, "pawfan"};
  session::LoginImpl login(settings);
  // This is a pointer to a local object, so it must not stay current after the test.
  session::LoginImpl::SetCurrent(&login);
  auto* network = net::ZoNetwork::Instance();
  // One frame of 0.1 s; while a connection is being made or taken down, the frames wait for it,
  // so the game clock counts only the overlay's own pauses.
  auto frame = [&] {
    engine::Engine::RunFrame();
    for (int i = 0; i < 2000; ++i) {
      const auto state = network->state();
      // Connected is a passing state here as well, because the server closes each connection at
      // once. The wait gives up after 2000 rounds of at most 5 ms, 10 s in all.
      if (state != net::ConnectionState::connecting && state != net::ConnectionState::connected &&
          state != net::ConnectionState::lost) {
        break;
      }
      // Draining handles the network's posts without running a frame, so the time spent waiting
      // does not shorten the overlay's pauses.
      foundation::Loom::WaitForPost(std::chrono::milliseconds(5));
      foundation::Loom::Drain();
    }
  };
  login.TapInit();  // the login page's first attempt: closed at once, the overlay takes over
  int frames = 0;
  // The limit of 1000 frames, 100 s of game time, turns an alert that never comes into a failed
  // assertion.
  while (!ShownAlert() && frames < 1000) {
    frame();
    ++frames;
  }
  ASSERT_NE(ShownAlert(), nullptr);
  // The first connection and seven attempts over 1 + 2 + 4 + 5 + 5 + 5 = 22 s.
  EXPECT_EQ(server.ConnectionCount(), 8u);
  // 22 s are 220 frames; the other 20 leave room for pauses that take a frame more and for the
  // frames in which one step hands over to the next.
  EXPECT_GE(frames, 220);
  EXPECT_LE(frames, 240);
  // 300 frames are 30 s, longer than the whole round of attempts, so a count that went on behind
  // the alert would show up.
  for (int i = 0; i < 300; ++i) frame();
  EXPECT_EQ(server.ConnectionCount(), 8u) << "nothing is tried while the alert is up";
  ui::testing::Click(ShownAlert()->bt_yes);
  frame();
  EXPECT_EQ(server.ConnectionCount(), 9u) << "the retry tries at once";
  // What the static calls below reach would carry over into later tests, so the connection is
  // closed and the rest reset before the data folder goes.
  network->Close();
  session::DataManager::Instance()->isReconnecting = false;
  session::LoginImpl::Reset();
  store::StoreSdk::Reset();
  store::AntiAddiction::Reset();
  std::filesystem::remove_all(data);
}

TEST_F(LobbyPagesTest, AnUnansweredLoginShowsTheAlertOnTheLoginPageOnly) {
  auto* manager = UIManager::Instance();
  struct Case {
    const char* name;
    bool loginShown;
    bool reconnecting;
    bool alert;
  };
  const Case cases[] = {
      {"on the login page", true, false, true},
      {"during a reconnection, which goes on by itself", true, true, false},
      {"after the login page", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.loginShown) {
      manager->OpenPage(UIPanleName::game_login);
    } else {
      // The case before leaves the login page open.
      manager->ClosePage(UIPanleName::game_login);
    }
    session::DataManager::Instance()->isReconnecting = c.reconnecting;
    // Dispatching the event directly spares the test the real waiting time.
    foundation::EventSystem::Dispatch(session::LoginImpl::kLoginTimeoutEvent);
    auto* alert = ShownAlert();
    ASSERT_EQ(alert != nullptr, c.alert);
    if (alert) {
      EXPECT_EQ(Label(alert->txt), "登录超时,请检查网络后重试");
      EXPECT_EQ(Label(alert->bt_yes), "重试");
      // The set-up leaves no current login object, so this retry connects nothing and the test
      // sees only the alert close. The next case relies on it being closed.
      ui::testing::Click(alert->bt_yes);
      EXPECT_EQ(ShownAlert(), nullptr);
    }
    session::DataManager::Instance()->isReconnecting = false;
  }
}

TEST_F(LobbyPagesTest, AnotherDeviceTakingTheAccountSendsThePlayerToTheLoginPageWithoutTheOverlay) {
  session::DataManager::Instance()->InitEvent();
  foundation::Loom::Instance();
  auto* manager = UIManager::Instance();
  manager->OpenPage(UIPanleName::game_main, PageType::gamemain);
  net::loopback::TestServer server;
  auto* network = net::ZoNetwork::Instance();
  int result = -1;
  network->Connect("127.0.0.1", server.port(), [&](int code) { result = code; });
  // The condition is asked once more after the loop, so running out of rounds returns false and
  // the caller's assertion fails.
  auto runUntil = [](auto done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      engine::Engine::RunFrame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  };
  ASSERT_TRUE(runUntil([&] { return result != -1; }));
  ASSERT_EQ(result, 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  // What the server does to the older connection: RepeatLogin for C2S_LOGIN, then the close.
  ErrCode error;
  error.set_code(static_cast<std::uint32_t>(wire::ErrorCode::RepeatLogin));
  error.set_netid(net::Protocol::C2S_LOGIN);
  const auto body = net::NetworkBridge::Encode(error);
  // The first byte counts the six header bytes and the body together. One byte is enough only
  // while that sum stays below 256, as it does for this small message.
  std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(6 + body.size()), 0, 0x00, 0x01, 0, 0};
  frame.insert(frame.end(), body.begin(), body.end());
  server.Write(0, frame);
  // The close follows the error directly, so the client has to handle a lost connection just after
  // being told why. Taken alone, that loss would bring up the reconnect overlay.
  server.Close(0);
  ASSERT_TRUE(runUntil([] { return ShownAlert() != nullptr; }));
  // Another 20 frames give the loss time to open the overlay, if it were going to, before the
  // checks below.
  for (int i = 0; i < 20; ++i) engine::Engine::RunFrame();
  EXPECT_EQ(Label(ShownAlert()->txt), "账号已在其他设备登录");
  EXPECT_EQ(Label(ShownAlert()->bt_yes), "重新登录");
  EXPECT_EQ(Label(ShownAlert()->bt_no), "退出游戏");
  EXPECT_TRUE(Shown(UIPanleName::game_login));
  EXPECT_FALSE(Shown(UIPanleName::game_main));
  EXPECT_FALSE(Shown(UIPanleName::reconnect));
  EXPECT_FALSE(ui_.log->Contains("打开页面"));
  EXPECT_FALSE(session::DataManager::Instance()->isReconnecting);
  EXPECT_EQ(network->state(), net::ConnectionState::closed);
  // With a timeout of zero this only looks: false means that no second connection has reached the
  // server.
  EXPECT_FALSE(server.WaitForConnections(2, std::chrono::milliseconds(0))) << "no attempt of its own";
}

TEST_F(LobbyPagesTest, EnterGameWithoutAReconnectionLeavesTheOverlayAlone) {
  // The overlay is fetched without being opened, so a count of 0 below shows that entering the
  // game did not start it.
  auto* panel = dynamic_cast<ui::ReconnectPanel*>(UIManager::Instance()->Find(UIPanleName::reconnect));
  ASSERT_NE(panel, nullptr);
  EnterGame(1);
  EXPECT_FALSE(ui_.log->Contains("重连成功"));
  EXPECT_EQ(panel->tryCount, 0);
}

}  // namespace
}  // namespace lobby
