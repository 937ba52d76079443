/*
 * Turns one player's state into the messages of the recruit phase and pushes them to the caller's
 * Outbox. The Append functions each build a snapshot of one part and leave the state unchanged,
 * while PushCmd wraps a single event with its arguments as text.
 */
#include "server/game/recruit_messages.h"

#include "server/game/record_writer.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server::game {

using wire::Protocol;

void PushCmd(Outbox& out, const char* cmd, const CmdArgs& args) {
  RecordCmd m;
  m.set_cmd(cmd);
  m.set_args(WriteArgs(args));
  Push(out, Protocol::S2C_CHESS_CMD, std::move(m));
}

void AppendInfo(const PlayerState& p, Outbox& out) {
  PlayerInfo m;
  m.set_guid(p.guid);
  m.set_name(p.name);
  m.set_coin(p.coins);
  m.set_health(p.health);
  m.set_wins(p.wins);
  m.set_round(p.round);
  Push(out, Protocol::S2C_PLAYER_INFO, std::move(m));
}

void AppendPets(const PlayerState& p, Outbox& out) {
  PlayerPets m;
  m.set_guid(p.guid);
  // Slots count from 1. Indexing the map creates the entry, so the check comes first: an empty
  // slot stays out of the message instead of arriving as a blank pet.
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    if (p.army[s]) FillPet(*p.army[s], s, 0, (*m.mutable_pets())[s]);
  }
  Push(out, Protocol::S2C_PLAYER_PETS, std::move(m));
}

void AppendShop(const PlayerState& p, Outbox& out) {
  ShopAll m;
  for (uint32_t s = 1; s <= kShopPetSlots; ++s) {
    if (p.shop[s]) FillPet(p.shop[s]->pet, s, 0, (*m.mutable_pets())[s]);
  }
  for (uint32_t s = 1; s <= kShopGoodsSlots; ++s) {
    if (p.goods[s]) FillPet(p.goods[s]->pet, s, 0, (*m.mutable_goods())[s]);
  }
  Push(out, Protocol::S2C_SHOP_UPDATE, std::move(m));
}

void AppendFreeze(const PlayerState& p, Outbox& out) {
  FreezeList m;
  for (uint32_t s = 1; s <= kShopPetSlots; ++s) {
    // Maps guid to slot. Pets and goods share this map, so the same slot number can occur once for
    // each kind.
    if (p.shop[s] && p.shop[s]->frozen) (*m.mutable_list())[p.shop[s]->pet.guid] = s;
  }
  for (uint32_t s = 1; s <= kShopGoodsSlots; ++s) {
    if (p.goods[s] && p.goods[s]->frozen) (*m.mutable_list())[p.goods[s]->pet.guid] = s;
  }
  Push(out, Protocol::S2C_CHESS_FREEZE, std::move(m));
}

void AppendState(const PlayerState& p, Outbox& out) {
  AppendInfo(p, out);
  AppendPets(p, out);
  AppendShop(p, out);
  AppendFreeze(p, out);
}

}  // namespace pawarena::server::game
