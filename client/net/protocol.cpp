/*
 * Fills the PBReflector registry with the body types of the message identifiers. Both directions
 * are listed, so C2S bodies can be decoded as well as S2C ones. An identifier left out, such as
 * C2S_PING, has no body type, and PBReflector::MakeInstance returns null for it. A second run
 * changes nothing, because the registry keeps the first entry per identifier.
 */
#include "client/net/protocol.h"

#include "client/net/pb_reflector.h"
#include "wire/Player.pb.h"

namespace net {

void Protocol::InitProtoMsg() {
  // The order of these calls matters only where an identifier repeats.
  PBReflector::Regist<ErrCode>(S2C_ERROR_CODE);
  PBReflector::Regist<Login>(C2S_LOGIN);
  PBReflector::Regist<PlayerInfo>(S2C_PLAYER_INFO);
  PBReflector::Regist<Skins>(S2C_SKINS);
  PBReflector::Regist<PlayerPets>(S2C_PLAYER_PETS);
  PBReflector::Regist<PlayerPet>(S2C_PLAYER_PET);
  PBReflector::Regist<ShopAll>(S2C_SHOP_UPDATE);
  PBReflector::Regist<PlayerPets>(S2C_OPPONENT_PETS);
  // Same type as S2C_OPPONENT_PETS, not the single PlayerPet.
  PBReflector::Regist<PlayerPets>(S2C_OPPONENT_PET);
  PBReflector::Regist<_Pet>(S2C_PET_EXP);
  PBReflector::Regist<_Pet>(S2C_PET_LEVELUP);
  PBReflector::Regist<Shopping>(C2S_PET_LEVELUP);
  PBReflector::Regist<PetsFormation>(C2S_CHESS_FORMATION);
  PBReflector::Regist<PetsFormation>(C2S_CHESS_ENDTURN);
  PBReflector::Regist<BattleInfo>(S2C_CHESS_STARTOFBATTLE);
  PBReflector::Regist<BattleCmds>(S2C_CHESS_ENDOFBATTLE);
  PBReflector::Regist<Shopping>(C2S_CHESS_BUY);
  PBReflector::Regist<PlayerPet>(C2S_CHESS_SELL);
  PBReflector::Regist<Shopping>(C2S_CHESS_FREEZE);
  PBReflector::Regist<FreezeList>(S2C_CHESS_FREEZE);
  PBReflector::Regist<RecordCmd>(S2C_CHESS_CMD);
  PBReflector::Regist<Shopping>(C2S_CHESS_USEGOODS);
  PBReflector::Regist<Skins>(S2C_SKINS);  // already registered: the first one stays
  PBReflector::Regist<Exchange>(C2S_EXCHANGE);
  PBReflector::Regist<SkinChange>(C2S_CHANGE_BG);
  PBReflector::Regist<SkinChange>(C2S_CHANGE_HAT);
  PBReflector::Regist<Match>(C2S_MATCH);
  PBReflector::Regist<MatchCancel>(C2S_MATCH_CANCEL);
  PBReflector::Regist<MatchUpdate>(S2C_MATCH_UPDATE);
  PBReflector::Regist<GameInfo>(S2C_ENTER_GAME);
  PBReflector::Regist<StartTurn>(S2C_CHESS_STARTTURN);
}

}  // namespace net
