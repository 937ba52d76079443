#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "client/foundation/mono_singleton.h"
#include "client/net/pb_reflector.h"
#include "client/session/login_impl.h"
#include "client/session/login_settings.h"
#include "client/session/player_data.h"
#include "wire/error_code.h"

namespace session {

using wire::ErrorCode;

// The store of the player's state during a connection, filled by its message handlers,
// which are registered at boot before any page's, so pages always read updated data.
class DataManager : public foundation::MonoSingleton<DataManager> {
 public:
  static constexpr const char* kTypeName = "DataManager";

  using Handler = void (DataManager::*)(int code, const net::MessagePtr& message);

  std::unique_ptr<PlayerData> playerData;
  std::unique_ptr<LoginImpl> login;
  bool isReconnecting = false;
  // What Init gives the login object; the boot fills it from the deployment settings.
  LoginSettings loginSettings;

  // Creates the player data if there is none, registers the handlers (once: a second start of
  // the game's scene must neither double them nor move them behind the pages'), then creates `login`.
  void Init() override;
  void InitEvent();

  // The handlers in their registration order.
  static const std::vector<std::pair<std::uint32_t, Handler>>& Handlers();

  void OnErrorCode(int code, const net::MessagePtr& message);
  // RepeatLogin: another device took the account over.
  void OnLoggedInElsewhere();
  void OnPing(int code, const net::MessagePtr& message);
  void OnSkins(int code, const net::MessagePtr& message);
  void OnShopUpdate(int code, const net::MessagePtr& message);
  void OnPetExp(int code, const net::MessagePtr& message);
  void OnPetLevelUp(int code, const net::MessagePtr& message);
  void OnPlayerInfo(int code, const net::MessagePtr& message);
  void OnPlayerPet(int code, const net::MessagePtr& message);
  void OnPlayerPets(int code, const net::MessagePtr& message);
  void OnFreeze(int code, const net::MessagePtr& message);
  void OnStartTurn(int code, const net::MessagePtr& message);
  void OnStartOfBattle(int code, const net::MessagePtr& message);
  void OnEndOfBattle(int code, const net::MessagePtr& message);
  void OnEnterChess(int code, const net::MessagePtr& message);
  void OnNewGame(int code, const net::MessagePtr& message);
  void OnChessEnd(int code, const net::MessagePtr& message);

 private:
  bool handlersRegistered_ = false;

 protected:
  void OnDestroy() override;
};

}  // namespace session
