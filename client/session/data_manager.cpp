/*
 * Turns server messages into the session state that pages read. Init creates playerData, registers
 * one handler per message id and sets up the login; the handlers then cast each message to its
 * type and store its content, ignoring a message of another type. They use playerData unchecked,
 * so it must exist before messages arrive. A few handlers also steer the UI: errors, a login from
 * another device and the start of a turn.
 */
#include "client/session/data_manager.h"

#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/ui/msg_alert.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_services.h"
#include "engine/core/log.h"

namespace session {
namespace {

// Gives null for a missing message or one of another type. The pointer is borrowed and lives only
// as long as the message.
template <typename T>
const T* As(const net::MessagePtr& message) {
  return dynamic_cast<const T*>(message.get());
}

// Builds a complete new map, so assigning the result drops slots the message does not list: with
// 1, 2 and 3 stored, a message holding 1 and 3 removes 2.
template <typename Map>
std::map<std::uint32_t, _Pet> ToMap(const Map& pets) {
  return {pets.begin(), pets.end()};
}

}  // namespace

// May be called again: player data is kept and the handlers are not registered twice, but the
// login is always made anew, so the current login has to be pointed at the new object.
void DataManager::Init() {
  if (!playerData) playerData = std::make_unique<PlayerData>();
  if (!handlersRegistered_) {
    InitEvent();
    handlersRegistered_ = true;
  }
  login = std::make_unique<LoginImpl>(loginSettings);
  LoginImpl::SetCurrent(login.get());
}

// Both registration and removal walk this one table, so a handler added here is also unregistered.
const std::vector<std::pair<std::uint32_t, DataManager::Handler>>& DataManager::Handlers() {
  using P = net::Protocol;
  static const std::vector<std::pair<std::uint32_t, Handler>> handlers = {
      {P::S2C_ERROR_CODE, &DataManager::OnErrorCode},
      {P::C2S_PING, &DataManager::OnPing},
      {P::S2C_SKINS, &DataManager::OnSkins},
      {P::S2C_SHOP_UPDATE, &DataManager::OnShopUpdate},
      {P::S2C_PET_EXP, &DataManager::OnPetExp},
      {P::S2C_PET_LEVELUP, &DataManager::OnPetLevelUp},
      {P::S2C_PLAYER_INFO, &DataManager::OnPlayerInfo},
      {P::S2C_PLAYER_PET, &DataManager::OnPlayerPet},
      {P::S2C_PLAYER_PETS, &DataManager::OnPlayerPets},
      {P::S2C_CHESS_FREEZE, &DataManager::OnFreeze},
      {P::S2C_CHESS_STARTTURN, &DataManager::OnStartTurn},
      {P::S2C_CHESS_STARTOFBATTLE, &DataManager::OnStartOfBattle},
      {P::S2C_CHESS_ENDOFBATTLE, &DataManager::OnEndOfBattle},
      {P::S2C_ENTER_CHESS, &DataManager::OnEnterChess},
      {P::C2S_NEW_GAME, &DataManager::OnNewGame},
      {P::S2C_CHESS_END, &DataManager::OnChessEnd},
  };
  return handlers;
}

// Does not look at or set handlersRegistered_; that guard belongs to Init.
void DataManager::InitEvent() {
  for (const auto& [id, handler] : Handlers()) net::NetworkBridge::Register(id, net::MsgHandler(this, handler));
}

void DataManager::OnDestroy() {
  MonoSingleton::OnDestroy();
  // Cleared only when it is this manager's login, so one installed by someone else stays current.
  if (LoginImpl::current() == login.get()) LoginImpl::SetCurrent(nullptr);
  for (const auto& [id, handler] : Handlers()) net::NetworkBridge::Unregister(id, net::MsgHandler(this, handler));
  // Lets a later Init register the handlers again.
  handlersRegistered_ = false;
}

// The checks are independent, so one message can trigger several: too few coins with a non-zero
// netid shows the tip and also closes the wait page. With netid 0 the wait page is left alone.
void DataManager::OnErrorCode(int, const net::MessagePtr& message) {
  const auto* error = As<ErrCode>(message);
  if (!error) return;
  if (error->code() == ErrorCode::NotEnoughCoin) ui::UIManager::Instance()->OpenCommTips("金币不足");
  if (error->netid() != 0 && error->code() != 0) {
    engine::Log::Info("需要转发错误id   {}  错误码{}", error->netid(), error->code());
    ui::UIManager::Instance()->CloseWaitPage();
  }
  if (error->code() == ErrorCode::RepeatLogin) OnLoggedInElsewhere();
}

void DataManager::OnLoggedInElsewhere() {
  engine::Log::Info("账号已在其他设备登录");
  // The server closes this connection next: that is no loss to reconnect from, and logging in
  // again by itself would only take the account back from the other device.
  isReconnecting = false;
  net::ZoNetwork::Instance()->Close();
  // Set before the return to the login page, so the hold is already in place when that page comes
  // up.
  if (login) login->HoldNextAutoLogin();
  auto* manager = ui::UIManager::Instance();
  manager->ReturnToLogin();
  ui::MsgAlert alert;
  alert.msgType = ui::AlertMsgType::TitleYes;
  alert.msg = "账号已在其他设备登录";
  alert.msgYES = "重新登录";
  alert.msgNO = "退出游戏";
  alert.callYES = [this] {
    ui::UIManager::Instance()->CloseAlert();
    // Looked up when the button is pressed, since Init may have replaced the login by then.
    if (login) login->Login();
  };
  alert.callNO = [] {
    // The quit service is optional; when it is not set, the button does nothing.
    if (auto& quit = ui::UIServices::Get().quit) quit();
  };
  manager->OpenAlert(alert);
}

void DataManager::OnPing(int, const net::MessagePtr&) {}

void DataManager::OnSkins(int, const net::MessagePtr& message) {
  if (const auto* skins = As<Skins>(message)) playerData->charSkins = *skins;
}

void DataManager::OnShopUpdate(int, const net::MessagePtr& message) {
  const auto* shop = As<ShopAll>(message);
  if (!shop) return;
  playerData->shop = ToMap(shop->pets());
  playerData->food = ToMap(shop->goods());
}

void DataManager::OnPetExp(int, const net::MessagePtr& message) {
  // Replaces this one slot and leaves the rest of the army as it is, unlike OnPlayerPets, which
  // replaces the whole army.
  if (const auto* pet = As<_Pet>(message)) playerData->armyPet[pet->slot()] = *pet;
}

void DataManager::OnPetLevelUp(int, const net::MessagePtr& message) {
  const auto* pet = As<_Pet>(message);
  if (!pet) return;
  ui::PlaySoundEffect("shengji_pet");
  playerData->armyPet[pet->slot()] = *pet;
}

void DataManager::OnPlayerInfo(int, const net::MessagePtr& message) {
  if (const auto* info = As<PlayerInfo>(message)) playerData->playerInfo = *info;
}

void DataManager::OnPlayerPet(int, const net::MessagePtr& message) {
  const auto* update = As<PlayerPet>(message);
  // Without its pet the message says nothing about any slot.
  if (!update || !update->has_pet()) return;
  playerData->armyPet[update->pet().slot()] = update->pet();
}

void DataManager::OnPlayerPets(int, const net::MessagePtr& message) {
  if (const auto* pets = As<PlayerPets>(message)) playerData->armyPet = ToMap(pets->pets());
}

void DataManager::OnFreeze(int, const net::MessagePtr& message) {
  const auto* list = As<FreezeList>(message);
  if (!list) return;
  // The message carries the full list, so an empty one leaves nothing frozen.
  playerData->freeze.clear();
  playerData->freeze = {list->list().begin(), list->list().end()};
}

// The match's entry into a new game: its start, even when the end of the last one never came.
void DataManager::OnEnterChess(int, const net::MessagePtr&) {
  playerData->inGame = true;
  // Copied because later Skins messages overwrite charSkins, and the points at the start would be
  // lost.
  playerData->pointsAtGameStart = playerData->charSkins.points();
}

// The server's game message comes after a reconnection into a running game: its start stays,
// unless this run has not seen it (a restart of the client mid-game).
void DataManager::OnNewGame(int code, const net::MessagePtr& message) {
  // After OnEnterChess this does nothing until OnChessEnd clears inGame, so the points taken at
  // the start survive a reconnection.
  if (!playerData->inGame) OnEnterChess(code, message);
}

void DataManager::OnChessEnd(int, const net::MessagePtr&) { playerData->inGame = false; }

// Only switches pages and stores nothing from the message; the round's data comes through the
// other handlers while the wait page is up.
void DataManager::OnStartTurn(int, const net::MessagePtr&) {
  auto* manager = ui::UIManager::Instance();
  manager->OpenWaitPage();
  manager->OpenPage("game.game_battle", true);
  manager->ClosePage("game.battle_main", false);
  manager->ClosePage("game.battle_settle", false);
}

void DataManager::OnStartOfBattle(int, const net::MessagePtr& message) {
  const auto* battle = As<BattleInfo>(message);
  if (!battle) return;
  // A side that is missing keeps what was known of it.
  if (battle->has_player()) {
    playerData->playerInfo = battle->player().info();
    playerData->armyPet = ToMap(battle->player().pets());
    playerData->camp = battle->player().camp();
  }
  if (battle->has_enemy()) {
    // An enemy sent without info keeps the earlier enemyInfo, while its pets are replaced in
    // either case.
    if (battle->enemy().has_info()) playerData->enemyInfo = battle->enemy().info();
    playerData->enemyPet = ToMap(battle->enemy().pets());
  }
}

void DataManager::OnEndOfBattle(int, const net::MessagePtr& message) {
  // Replaces the commands of the previous battle as a whole; nothing is appended.
  if (const auto* cmds = As<BattleCmds>(message)) playerData->battleCmds = *cmds;
}

}  // namespace session
