#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/content/ko_loader.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "client/net/connect_to_test_server.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/test_server.h"
#include "client/net/zo_network.h"
#include "client/pages/battle/battle_main.h"
#include "client/pages/page_groups.h"
#include "client/session/data_manager.h"
#include "client/session/login_impl.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_test_support.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/resources/resources.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/ui_camera.h"
#include "wire/Player.pb.h"

namespace battle::testing {

// 1/64 s: every delay of the replay is a whole number of frames, or falls inside one.
inline constexpr float kFrame = 1.0f / 64;

inline _Pet MakePet(const std::string& guid, std::uint32_t camp, std::uint32_t slot, std::uint32_t atk,
                    std::uint32_t health, std::uint32_t id = 1001) {
  _Pet p;
  p.set_guid(guid);
  p.set_id(id);
  p.set_name("pet " + guid);
  p.set_atk(atk);
  p.set_health(health);
  p.set_tmpatk(atk);
  p.set_tmphealth(health);
  p.set_level(1);
  p.set_slot(slot);
  p.set_camp(camp);
  return p;
}

inline RecordCmd Cmd(const std::string& name, const std::string& args) {
  RecordCmd c;
  c.set_cmd(name);
  c.set_args(args);
  return c;
}

// The battle pages (and the lobby's, which they lead to) on the real views, on 1/64 s frames,
// connected to a loopback server that records what the client sends.
class BattleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
    engine::Time::SetFixedStep(kFrame);
    engine::Time::SetTimeScale(1);
    ui::UIServices::Get().instantiate = [](const std::string& path, engine::GameObject* parent) {
      return content::KoLoader::Instance()->Instantiate(path, parent);
    };
    // The session's handlers first, as at boot, so the pages read updated data; no login.
    auto* data = session::DataManager::Instance();
    data->playerData = std::make_unique<session::PlayerData>();
    data->InitEvent();
    net::Protocol::InitProtoMsg();
    foundation::Timer::Instance();
    pages::ProvideAllPages();
    ui::UIPanleName::Init();
    session::LoginImpl::SetCurrent(nullptr);

    ASSERT_EQ(net::loopback::ConnectToTestServer(server_), 0);
  }
  void TearDown() override {
    net::ZoNetwork::Instance()->Close();
    foundation::Loom::Drain();
  }

  static ui::UIManager* Pages() { return ui::UIManager::Instance(); }
  static BattleMain* Main() { return dynamic_cast<BattleMain*>(Pages()->Find(ui::UIPanleName::battle_main)); }
  static bool Shown(const char* key) {
    auto* page = Pages()->Find(key);
    return page && page->isOpening;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::RunFrame();
  }
  // Frames until `done` holds, at most `limit`; the frames it took.
  static int FramesUntil(const std::function<bool()>& done, int limit = 20000) {
    int n = 0;
    while (!done() && n < limit) {
      engine::Engine::RunFrame();
      ++n;
    }
    return n;
  }

  // The session as the two battle messages leave it; then the battle page opens on it.
  static BattleMain* Play(const std::vector<_Pet>& pets, const std::vector<std::vector<RecordCmd>>& turns,
                          std::uint32_t camp = 1, std::uint32_t wintype = 1, bool viaRecruitPage = false) {
    auto& data = *session::DataManager::Instance()->playerData;
    data.armyPet.clear();
    data.enemyPet.clear();
    for (const auto& p : pets) (p.camp() == camp ? data.armyPet : data.enemyPet)[p.slot()] = p;
    data.camp = camp;
    BattleCmds cmds;
    for (std::size_t t = 0; t < turns.size(); ++t) {
      auto& list = (*cmds.mutable_cmds())[static_cast<std::uint32_t>(t + 1)];
      for (const auto& c : turns[t]) *list.add_cmds() = c;
    }
    cmds.set_wintype(wintype);
    cmds.set_health(data.playerInfo.health());
    if (!viaRecruitPage) {
      // As the end-of-battle message leaves the session and the page, without the recruit
      // page's switch: opened at once, so that a test counts frames from the open.
      data.battleCmds = cmds;
      Main()->canOpenSettle = true;
      return Pages()->OpenPage<BattleMain>(ui::UIPanleName::battle_main);
    }
    net::NetworkBridge::Receive(net::Protocol::S2C_CHESS_ENDOFBATTLE, 0, net::NetworkBridge::Encode(cmds));
    FramesUntil([] { return Shown(ui::UIPanleName::battle_main); });
    return Main();
  }

  static void Tap(engine::GameObject* go) { ui::testing::Tap(go); }

  std::size_t SentSoFar() {
    server_.WaitForFrames(0, server_.FrameCount(0) + 1, std::chrono::milliseconds(50));
    return server_.FrameCount(0);
  }
  std::vector<net::loopback::ClientFrame> Sent() {
    SentSoFar();
    return server_.Frames(0);
  }

  ui::testing::UIFixture ui_;
  net::loopback::TestServer server_;
};

}  // namespace battle::testing
