#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/config/table_manager.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/connect_to_test_server.h"
#include "client/net/test_server.h"
#include "client/net/zo_network.h"
#include "client/pages/lobby/lobby_test_support.h"
#include "client/pages/recruit/game_battle.h"
#include "client/pages/recruit/game_battle_slot.h"
#include "client/pages/recruit/recruit_pages.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_test_support.h"
#include "engine/core/engine.h"
#include "engine/driver/script_driver.h"
#include "engine/resources/sprite.h"
#include "engine/ui/image.h"
#include "wire/Player.pb.h"

namespace recruit::testing {

// Gives an empty string for a null image or one without a sprite, so a comparison fails cleanly
// instead of crashing.
inline std::string SpriteName(const engine::Image* image) {
  return image && image->sprite() ? image->sprite()->name() : "";
}

inline _Pet Pet(const std::string& guid, std::uint32_t id, std::uint32_t slot, std::uint32_t atk = 2,
                std::uint32_t health = 3, std::uint32_t level = 1) {
  _Pet pet;
  pet.set_guid(guid);
  pet.set_id(id);
  pet.set_name("pet" + guid);
  pet.set_atk(atk);
  pet.set_health(health);
  // The temporary values start equal to the base ones. A test that needs them to differ sets them
  // afterwards.
  pet.set_tmpatk(atk);
  pet.set_tmphealth(health);
  pet.set_level(level);
  pet.set_slot(slot);
  return pet;
}

constexpr const char* kArmy = "game.game_battle:_block_army/item";
constexpr const char* kShop = "game.game_battle:_block_shop/item";
constexpr const char* kFood = "game.game_battle:_block_food/item";

// The driver's path of placeholder k of a row ("game.game_battle:_block_army/item" and k).
inline std::string At(const char* row, int k) { return std::string(row) + std::to_string(k); }

inline std::map<std::string, std::uint32_t> FormationOf(const PetsFormation& message) {
  return {message.pets().begin(), message.pets().end()};
}

// Active pooled light effects (experience, reborn) and where they stand.
inline std::vector<engine::Vector3> LightEffects() {
  std::vector<engine::Vector3> at;
  for (const auto& root : engine::Engine::persistentRoots()) {
    if (root->name() == "CFX3_Hit_Light_C_Air(Clone)" && root->activeSelf()) at.push_back(root->transform().position());
  }
  return at;
}

inline bool NearXY(engine::Vector3 a, engine::Vector3 b) {
  return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f;
}

inline engine::Vector3 IconAt(const GameBattleSlot& slot) {
  return slot.img_icon->gameObject()->transform().position();
}

// What a player sees of a widget: its object active in the hierarchy and, for an image, drawn.
inline bool Seen(const engine::GameObject* go) { return go && go->activeInHierarchy(); }
inline bool Seen(const engine::Image* image) {
  return image && image->enabled() && image->gameObject()->activeInHierarchy();
}

// The recruit page on the real views and tables, its requests going to a loopback server that
// records them; the server's frames are fed in as the connection would deliver them.
class RecruitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UIPanleName::Provide(ui::UIPanleName::battle_main, [this] {
      auto page = std::make_unique<ui::testing::ProbePage>("UI/comm_mask", ui::UIType::Normal);
      battle_ = page.get();
      return page;
    });
    // The session's handlers come first, as at boot, so the page reads updated data.
    auto* data = session::DataManager::Instance();
    data->playerData = std::make_unique<session::PlayerData>();
    data->InitEvent();
    lobby::testing::RegisterPagesOnRealViews();
    config::TableManager::Instance()->Init();
    engine::ScriptDriver::SetPageResolver([](std::string_view key) -> engine::GameObject* {
      ui::UIBase* page = ui::UIManager::Instance()->Find(std::string(key));
      return page ? page->gameObject : nullptr;
    });
    ASSERT_EQ(net::loopback::ConnectToTestServer(server_), 0);
  }
  void TearDown() override {
    net::ZoNetwork::Instance()->Close();
    foundation::Loom::Drain();
    engine::ScriptDriver::SetPageResolver(nullptr);
  }

  static void Receive(std::uint32_t id, const google::protobuf::Message& message, int code = 0) {
    // The message is encoded and goes through the bridge's normal entry, so decoding and dispatch
    // are tested too. Callers check results right after this returns.
    net::NetworkBridge::Receive(id, code, net::NetworkBridge::Encode(message));
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::RunFrame();
  }

  // A round begins as the server starts it: the turn start opens the page behind the wait mask,
  // then info, army, shop and goods arrive (and close the mask).
  GameBattle* StartRound(const std::vector<_Pet>& army, const std::vector<_Pet>& shop, const std::vector<_Pet>& goods,
                         std::uint32_t round = 1, std::uint32_t hat = 0) {
    StartTurn turn;
    turn.set_remain_time(75);
    turn.set_round(round);
    Receive(net::Protocol::S2C_CHESS_STARTTURN, turn);
    PlayerInfo info;
    info.set_guid("me");
    info.set_coin(10);
    info.set_health(8);
    info.set_wins(2);
    info.set_round(round);
    Receive(net::Protocol::S2C_PLAYER_INFO, info);
    Skins skins;
    skins.set_curhat(hat);
    // The hat is sent ahead of the pets, so it is already known when they arrive.
    Receive(net::Protocol::S2C_SKINS, skins);
    PlayerPets pets;
    // Keyed by the pet's own slot: of two pets given the same slot, the later one replaces the
    // earlier.
    for (const auto& p : army) (*pets.mutable_pets())[p.slot()] = p;
    Receive(net::Protocol::S2C_PLAYER_PETS, pets);
    ShopAll all;
    for (const auto& p : shop) (*all.mutable_pets())[p.slot()] = p;
    for (const auto& p : goods) (*all.mutable_goods())[p.slot()] = p;
    Receive(net::Protocol::S2C_SHOP_UPDATE, all);
    Frames(2);
    auto* page = dynamic_cast<GameBattle*>(ui::UIManager::Instance()->Find(ui::UIPanleName::game_battle));
    // These checks do not stop the test, so a missing page is reported here and null is returned.
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(page && page->isOpening);
    return page;
  }

  // Plays driver commands ("click game.game_battle:_bt_roll"); the script's status.
  static int Script(const std::string& text) {
    // The driver's output goes to a temporary file and is copied into the test log only when the
    // script fails.
    std::FILE* sink = std::tmpfile();
    engine::ScriptDriver driver(sink);
    const int status = driver.RunText(text);
    if (status != 0) {
      std::rewind(sink);
      char line[512];
      while (std::fgets(line, sizeof line, sink)) ADD_FAILURE() << "driver: " << line;
    }
    std::fclose(sink);
    return status;
  }

  // Everything the client sent after the frames already seen, once `n` more arrived (or after
  // a short wait when none are expected).
  std::vector<net::loopback::ClientFrame> SentAfter(std::size_t seen, std::size_t n) {
    if (n == 0) {
      // Waits for one frame more than already seen and ignores the result, since running into the
      // timeout is the good case here.
      server_.WaitForFrames(0, seen + 1, std::chrono::milliseconds(100));
    } else {
      EXPECT_TRUE(server_.WaitForFrames(0, seen + n, std::chrono::seconds(5)));
    }
    auto all = server_.Frames(0);
    std::vector<net::loopback::ClientFrame> out;
    // Starts at the caller's mark, so frames of the round's start or of earlier gestures are left
    // out.
    for (std::size_t i = seen; i < all.size(); ++i) {
      // Keep-alive frames depend on timing and not on the gesture, so they are dropped.
      if (all[i].id != net::Protocol::C2S_PING) out.push_back(all[i]);
    }
    return out;
  }
  std::size_t SentCount() { return server_.FrameCount(0); }

  template <typename T>
  static T Body(const net::loopback::ClientFrame& frame) {
    T message;
    EXPECT_TRUE(message.ParseFromArray(frame.body.data(), static_cast<int>(frame.body.size())));
    return message;
  }

  static bool MaskShown() {
    // The mask may not have been created yet, which counts as not shown.
    auto* mask = ui::UIManager::Instance()->Find(ui::UIPanleName::comm_mask);
    return mask && mask->isOpening;
  }

  // Declared before the server, so the UI environment is built first and destroyed last.
  ui::testing::UIFixture ui_;
  net::loopback::TestServer server_;
  ui::testing::ProbePage* battle_ = nullptr;
};

}  // namespace recruit::testing
