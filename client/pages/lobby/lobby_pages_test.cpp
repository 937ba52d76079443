#include <gtest/gtest.h>

#include "client/content/ko_loader.h"
#include "client/foundation/timer.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/pages/lobby/game_login.h"
#include "client/session/data_manager.h"
#include "client/session/login_impl.h"
#include "client/ui/reconnect_panel.h"
#include "client/ui/ui_panle_name.h"
#include "client/pages/lobby/lobby_test_support.h"
#include "client/ui/ui_test_support.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/time.h"
#include "engine/resources/resources.h"
#include "wire/Player.pb.h"

namespace lobby {
namespace {

using ui::UIManager;
using ui::UIPanleName;

// The UI root with the real views of the build's resource store and every page registered.
class LobbyPagesTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::RegisterPagesOnRealViews(); }

  static void EnterGame(std::uint32_t state) {
    GameInfo info;
    info.set_state(state);
    net::NetworkBridge::Receive(net::Protocol::S2C_ENTER_GAME, 0, net::NetworkBridge::Encode(info));
  }

  static bool Shown(const char* key) {
    auto* page = UIManager::Instance()->Find(key);
    return page && page->isOpening;
  }

  static std::string Label(engine::GameObject* go) { return ui::GetLabel(go); }

  ui::testing::UIFixture ui_;
};

TEST_F(LobbyPagesTest, LoginViewHoldsEveryPathThePageLooksUp) {
  auto* login = UIManager::Instance()->OpenPage<GameLogin>(UIPanleName::game_login);
  ASSERT_NE(login, nullptr);
  for (const auto& widget : login->Widgets()) {
    EXPECT_NE(login->gameObject->Find(widget.path), nullptr) << widget.path;
  }
  EXPECT_NE(login->input_user, nullptr);
  EXPECT_NE(login->btn_login, nullptr);
}

TEST_F(LobbyPagesTest, EnterGameLeadsOnFromTheLoginPage) {
  struct Case {
    const char* name;
    bool reconnecting;
    bool loginShown;
    std::uint32_t state;
    bool leadsOn;   // loading screen opened and the login page released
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
    manager->CloseGameLoading();
    if (c.loginShown) manager->OpenPage(UIPanleName::game_login);
    session::DataManager::Instance()->isReconnecting = c.reconnecting;
    ui_.log->Clear();

    EnterGame(c.state);

    EXPECT_EQ(Shown(UIPanleName::game_loading), c.leadsOn);
    EXPECT_EQ(ui_.log->Contains("S2C_ENTER_GAME : " + std::to_string(c.state)), c.leadsOn);
    EXPECT_FALSE(Shown(UIPanleName::game_login));
    if (c.leadsOn) {
      EXPECT_EQ(manager->Find(UIPanleName::game_login)->gameObject, nullptr) << "released";
    }
    session::DataManager::Instance()->isReconnecting = false;
  }
}

TEST_F(LobbyPagesTest, ReconnectOverlayAttemptsAtItsPaceAndClosesAfterTheConfirmation) {
  auto* manager = UIManager::Instance();
  auto* panel = manager->OpenPage<ui::ReconnectPanel>(UIPanleName::reconnect);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(session::DataManager::Instance()->isReconnecting);
  EXPECT_EQ(Label(panel->txt_label), "断线重连中...(1/7)");

  // 0.1 s frames: the second attempt comes once more than 5 s have gathered.
  for (int frame = 0; frame < 50; ++frame) engine::Engine::RunFrame();
  EXPECT_EQ(panel->tryCount, 1);
  engine::Engine::RunFrame();
  EXPECT_EQ(Label(panel->txt_label), "断线重连中...(2/7)");

  // Every attempt fails: the count stops at 7 of 7.
  for (int frame = 0; frame < 400; ++frame) engine::Engine::RunFrame();
  EXPECT_EQ(Label(panel->txt_label), "断线重连中...(7/7)");
  EXPECT_EQ(panel->tryCount, 7);

  manager->OpenWaitPage();
  EnterGame(1);
  EXPECT_TRUE(ui_.log->Contains("重连成功"));
  EXPECT_FALSE(session::DataManager::Instance()->isReconnecting);
  EXPECT_FALSE(Shown(UIPanleName::comm_mask)) << "a request lost with the connection keeps no mask";
  EXPECT_TRUE(Shown(UIPanleName::reconnect));
  for (int frame = 0; frame < 19; ++frame) engine::Engine::RunFrame();
  EXPECT_TRUE(Shown(UIPanleName::reconnect));
  for (int frame = 0; frame < 3; ++frame) engine::Engine::RunFrame();
  EXPECT_FALSE(Shown(UIPanleName::reconnect));
  net::ZoNetwork::Instance()->StopHeart();
}

TEST_F(LobbyPagesTest, EnterGameWithoutAReconnectionLeavesTheOverlayAlone) {
  auto* panel = dynamic_cast<ui::ReconnectPanel*>(UIManager::Instance()->Find(UIPanleName::reconnect));
  ASSERT_NE(panel, nullptr);
  EnterGame(1);
  EXPECT_FALSE(ui_.log->Contains("重连成功"));
  EXPECT_EQ(panel->tryCount, 0);
}

}  // namespace
}  // namespace lobby
