/*
 * Feeds encoded messages into NetworkBridge as if the server had sent them, then checks what
 * DataManager did with them: the contents of playerData, the pages opened or closed, the toasts
 * and the log. The fixture puts probe pages in the UI manager's cache and calls Init, which
 * creates the player data and registers the handlers, so each test body can call Receive at once.
 * The tests after the two case tables cover the page changes at the start of a turn, the order of
 * handlers, and a second Init.
 */
#include "client/session/data_manager.h"

#include <gtest/gtest.h>

#include <functional>

#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/ui/ui_test_support.h"
#include "client/ui/ui_view_loader.h"

namespace session {
namespace {

using net::Protocol;
using ui::testing::ProbePage;

// The attack defaults to 1, so only the case that checks it, Pet(1, 10, 9), has to pass one.
_Pet Pet(std::uint32_t slot, std::uint32_t id, std::uint32_t atk = 1) {
  _Pet pet;
  pet.set_slot(slot);
  pet.set_id(id);
  pet.set_atk(atk);
  return pet;
}

class SessionData : public ::testing::Test, public ui::testing::UIFixture {
 protected:
  SessionData() {
    // Only the toast is built from its own view and counted; every other path gets a bare object,
    // which is enough for the probe pages.
    ui::UIServices::Get().instantiate = [this](const std::string& path, engine::GameObject* parent) {
      if (path != "UI/comm_toast") return engine::GameObject::Create(path, parent);  // the probe pages
      ++toasts;
      return ui::InstantiateView(path, parent);
    };
    net::Protocol::InitProtoMsg();
    for (const char* key : {"game.comm_mask", "game.game_battle", "game.battle_main", "game.battle_settle"}) {
      auto page = std::make_unique<ProbePage>(
          std::string("UI/") + key, std::string(key) == "game.comm_mask" ? ui::UIType::Pop : ui::UIType::Normal);
      // The raw pointer is taken before the move below gives the page to the UI manager; the map
      // only borrows it.
      pages[key] = page.get();
      ui::UIManager::Instance()->AddUICache(key, std::move(page));
    }
    // Creates playerData, which data() dereferences without a check, so it has to run before any
    // test body.
    manager->Init();
  }

  // A handler gets what comes back out of the encoded form, not this object. The identifier and
  // the message type are independent here, which lets a test send a pet under the error
  // identifier.
  void Receive(std::uint32_t cmd, const google::protobuf::Message& message, int code = 0) {
    net::NetworkBridge::Receive(cmd, code, net::NetworkBridge::Encode(message));
  }
  PlayerData& data() { return *manager->playerData; }

  // Set by its initializer before the constructor body runs, so the body can already call Init on
  // it.
  DataManager* manager = DataManager::Instance();
  std::map<std::string, ProbePage*> pages;
  int toasts = 0;
};

ErrCode Error(std::uint32_t code, std::uint32_t netid) {
  ErrCode error;
  error.set_code(code);
  error.set_netid(netid);
  return error;
}

TEST_F(SessionData, ErrorCodesToastLogAndCloseTheWaitMask) {
  struct Case {
    ErrorCode error;
    std::uint32_t netid;
    int toasts;
    bool logged;
    bool maskOpenAfter;
  };
  // The two NotEnoughCoin rows differ only in netid: both toast, but with 0 nothing is logged and
  // the mask stays, while 4869 logs the line and closes the mask. RepeatLogin is logged without a
  // toast. OK changes nothing, even with netid 5.
  const Case cases[] = {
      {ErrorCode::NotEnoughCoin, 0, 1, false, true}, {ErrorCode::NotEnoughCoin, 4869, 1, true, false},
      {ErrorCode::RepeatLogin, 1, 0, true, false},   {ErrorCode::OK, 5, 0, false, true},
      {ErrorCode::LoginFail, 0, 0, false, true},
  };
  for (const auto& c : cases) {
    const auto code = static_cast<std::uint32_t>(c.error);
    SCOPED_TRACE(testing::Message() << "code " << code << " netid " << c.netid);
    // The mask is opened before the counter and the log are cleared, so what is measured below
    // comes from Receive alone.
    ui::UIManager::Instance()->OpenWaitPage();
    toasts = 0;
    log->Clear();
    Receive(Protocol::S2C_ERROR_CODE, Error(code, c.netid), 0);
    EXPECT_EQ(toasts, c.toasts);
    // Built for every row, also for those that must not log it; the spacing has to match the
    // logged text exactly.
    std::string line = "需要转发错误id   " + std::to_string(c.netid) + "  错误码" + std::to_string(code);
    EXPECT_EQ(log->Contains(line), c.logged);
    EXPECT_EQ(pages["game.comm_mask"]->isOpening, c.maskOpenAfter);
    EXPECT_EQ(ui::UIManager::Instance()->isOpenWait, c.maskOpenAfter);
    // Rows that leave the mask open close it here, so the next row starts from the same state.
    ui::UIManager::Instance()->CloseWaitPage();
  }
  // Another type under the identifier is not an error report.
  ui::UIManager::Instance()->OpenWaitPage();
  Receive(Protocol::S2C_ERROR_CODE, Pet(1, 2), 0);
  EXPECT_TRUE(ui::UIManager::Instance()->isOpenWait);
}

TEST_F(SessionData, HandlersKeepTheLatestState) {
  struct Case {
    const char* name;
    std::function<void()> messages;
    std::function<void()> expect;
  };
  // The first closure of a case sends messages and the second checks the result. Both run inside
  // the loop below, after the data has been emptied.
  const Case cases[] = {
      {"level up of an empty slot adds the pet and plays the sound",
       [&] { Receive(Protocol::S2C_PET_LEVELUP, Pet(3, 42)); },
       [&] {
         // Checked before the indexing below, because operator[] on a map would add a default pet
         // for a missing slot.
         ASSERT_EQ(data().armyPet.count(3), 1u);
         EXPECT_EQ(data().armyPet[3].id(), 42u);
         EXPECT_EQ(sounds, std::vector<std::string>{"shengji_pet"});
       }},
      {"the army, then one pet replaced in place",
       [&] {
         PlayerPets army;
         (*army.mutable_pets())[1] = Pet(1, 10);
         (*army.mutable_pets())[2] = Pet(2, 20);
         // The army starts as slot 1 with id 10 and slot 2 with id 20. PLAYER_PET then turns slot
         // 2 into id 21, and PET_EXP replaces slot 1 with attack 9.
         Receive(Protocol::S2C_PLAYER_PETS, army);
         PlayerPet one;
         *one.mutable_pet() = Pet(2, 21);
         Receive(Protocol::S2C_PLAYER_PET, one);
         Receive(Protocol::S2C_PET_EXP, Pet(1, 10, 9));
         Receive(Protocol::S2C_PLAYER_PET, PlayerPet());  // no pet: no slot changes
       },
       [&] {
         // Still two slots, so the message without a pet has not added a default one.
         ASSERT_EQ(data().armyPet.size(), 2u);
         EXPECT_EQ(data().armyPet[1].atk(), 9u);
         EXPECT_EQ(data().armyPet[2].id(), 21u);
       }},
      {"an empty freeze list empties the frozen offers",
       [&] {
         FreezeList list;
         (*list.mutable_list())["g1"] = 1;
         // One entry goes in first, so a handler that merged lists or skipped empty ones would
         // leave "g1" behind.
         Receive(Protocol::S2C_CHESS_FREEZE, list);
         Receive(Protocol::S2C_CHESS_FREEZE, FreezeList());
       },
       [&] { EXPECT_TRUE(data().freeze.empty()); }},
      {"the shop's pets and goods",
       [&] {
         ShopAll shop;
         (*shop.mutable_pets())[5] = Pet(5, 7);
         (*shop.mutable_goods())[2] = Pet(2, 501);
         Receive(Protocol::S2C_SHOP_UPDATE, shop);
       },
       [&] {
         // Pets land in shop and goods in food, under the keys they were sent with; at() throws on
         // a missing key instead of making one up.
         EXPECT_EQ(data().shop.at(5).id(), 7u);
         EXPECT_EQ(data().food.at(2).id(), 501u);
       }},
      {"skins, info and the battle record",
       [&] {
         Skins skins;
         skins.set_points(100);
         Receive(Protocol::S2C_SKINS, skins);
         PlayerInfo info;
         info.set_coin(10);
         Receive(Protocol::S2C_PLAYER_INFO, info);
         BattleCmds cmds;
         cmds.set_wintype(2);
         Receive(Protocol::S2C_CHESS_ENDOFBATTLE, cmds);
         // Carries a PlayerInfo with no coins after the one with 10, so a ping that touched the
         // player's info would show up in the coin check.
         Receive(Protocol::C2S_PING, PlayerInfo(), 5);
       },
       [&] {
         EXPECT_EQ(data().charSkins.points(), 100u);
         EXPECT_EQ(data().playerInfo.coin(), 10u);
         EXPECT_EQ(data().battleCmds.wintype(), 2u);
       }},
      {"start of battle without the enemy's info keeps the known opponent",
       [&] {
         // The first message gives only the enemy's name. The second has enemy pets but no enemy
         // info, so the name must stay while camp, health and both sets of pets are taken over.
         BattleInfo first;
         first.mutable_enemy()->mutable_info()->set_name("对手");
         Receive(Protocol::S2C_CHESS_STARTOFBATTLE, first);
         BattleInfo second;
         second.mutable_player()->set_camp(2);
         second.mutable_player()->mutable_info()->set_health(8);
         (*second.mutable_player()->mutable_pets())[1] = Pet(1, 3);
         (*second.mutable_enemy()->mutable_pets())[4] = Pet(4, 6);
         Receive(Protocol::S2C_CHESS_STARTOFBATTLE, second);
       },
       [&] {
         EXPECT_EQ(data().enemyInfo.name(), "对手");
         EXPECT_EQ(data().camp, 2u);
         EXPECT_EQ(data().playerInfo.health(), 8u);
         EXPECT_EQ(data().armyPet.size(), 1u);
         EXPECT_EQ(data().enemyPet.at(4).id(), 6u);
       }},
  };
  // The assignment in the loop empties the existing PlayerData object rather than replacing it, so
  // no case sees an earlier one's state.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *manager->playerData = PlayerData();
    sounds.clear();
    c.messages();
    c.expect();
  }
}

TEST_F(SessionData, StartOfTurnOpensTheRecruitPageUnderTheWaitMask) {
  auto* ui = ui::UIManager::Instance();
  // Both pages are opened first, so that finding them closed afterwards is the handler's doing.
  ui->OpenPage("game.battle_main");
  ui->OpenPage("game.battle_settle");
  Receive(Protocol::S2C_CHESS_STARTTURN, StartTurn());
  EXPECT_TRUE(pages["game.comm_mask"]->isOpening);
  EXPECT_TRUE(pages["game.game_battle"]->isOpening);
  // The cast throws unless the page was opened with exactly a bool, so the type of the argument is
  // checked along with its value.
  EXPECT_EQ(std::any_cast<bool>(pages["game.game_battle"]->lastData), true);
  EXPECT_FALSE(pages["game.battle_main"]->isOpening);
  EXPECT_FALSE(pages["game.battle_settle"]->isOpening);
  EXPECT_TRUE(pages["game.battle_main"]->isInit);  // closed without release
}

TEST_F(SessionData, APageHandlerReadsTheMessageBeingDispatched) {
  std::uint32_t seen = 0;
  // Registered after Init, so it is called behind DataManager's own handler. It ignores its
  // message and reads the stored coins: 33 is seen only if the store was updated first.
  net::NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, net::MsgHandler([&](int, const net::MessagePtr&) {
                                 seen = manager->playerData->playerInfo.coin();
                               }));
  PlayerInfo info;
  info.set_coin(33);
  Receive(Protocol::S2C_PLAYER_INFO, info);
  EXPECT_EQ(seen, 33u);
}

TEST_F(SessionData, InitKeepsTheDataAndRegistersInOrder) {
  data().camp = 4;
  manager->Init();  // a second start, as after a return to the login page
  EXPECT_EQ(data().camp, 4u) << "the session data survives";
  for (const auto& [id, handler] : DataManager::Handlers()) {
    EXPECT_EQ(net::NetworkBridge::HandlerCount(id), 1u) << "registered once: " << id;
  }
  // Matches the sixteen methods of DataManager that have the Handler signature; adding one means
  // changing this number.
  EXPECT_EQ(DataManager::Handlers().size(), 16u);
  EXPECT_EQ(DataManager::Handlers().front().first, Protocol::S2C_ERROR_CODE);
  EXPECT_EQ(DataManager::Handlers().back().first, Protocol::S2C_CHESS_END);
  EXPECT_EQ(net::NetworkBridge::HandlerCount(Protocol::S2C_SKINS), 1u);
  EXPECT_FALSE(manager->isReconnecting);
  ASSERT_NE(manager->login, nullptr);
  // Init also makes its login object the current one, which is what Relogin acts on.
  EXPECT_EQ(LoginImpl::current(), manager->login.get());
  EXPECT_FALSE(data().playerID.has_value());
}

}  // namespace
}  // namespace session
