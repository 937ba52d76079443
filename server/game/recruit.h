#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "server/game/ability_rules.h"
#include "server/game/game_data.h"
#include "server/game/outbox.h"
#include "server/game/player_state.h"
#include "wire/error_code.h"

class Shopping;
class PlayerPet;
class PetsFormation;

namespace pawarena::server::game {

using wire::ErrorCode;

struct ActionResult {
  ErrorCode error = ErrorCode::OK;
  Outbox out;  // on success: the answer, live commands, then the changed state
};

// The rules of the recruit phase for one player: the shop, the actions (recruit.cpp) and the
// abilities they trigger (recruit_abilities.cpp); its messages are in recruit_messages.h.
// Every check is made before anything changes, so a refused action changes nothing.
class Recruit {
 public:
  using GuidSource = std::function<std::string()>;

  Recruit(const GameData& data, std::mt19937_64& rng, GuidSource new_guid);

  // The rule is the protocol's (wire/game_rules.h).
  static int32_t TierForRound(uint32_t round) { return wire::TierForRound(round); }

  // A new round: coins, the shop (frozen offers stay), start-of-turn abilities.
  Outbox StartRound(PlayerState& p, uint32_t round);

  ActionResult Buy(PlayerState& p, const Shopping& request);
  ActionResult Sell(PlayerState& p, const PlayerPet& request);
  ActionResult Roll(PlayerState& p);
  ActionResult Freeze(PlayerState& p, const Shopping& request);
  ActionResult UseGoods(PlayerState& p, const Shopping& request);
  ActionResult Merge(PlayerState& p, const Shopping& request);
  ActionResult Formation(PlayerState& p, const PetsFormation& request, uint32_t answer_id);
  ActionResult EndTurn(PlayerState& p, const PetsFormation& request);

  int32_t PetCost(const PlayerState& p, uint32_t kind) const;
  int32_t GoodsCost(const PlayerState& p, uint32_t kind) const;

 private:
  Pet NewPet(uint32_t kind);
  Pet NewGoods(uint32_t kind);
  void Restock(PlayerState& p, bool keep_frozen);
  // Experience: every point adds 1 attack and 1 health; a full bar raises the level.
  bool GainExp(PlayerState& p, uint32_t slot, uint32_t amount, Outbox& live);
  void Raise(PlayerState& p, game::Trigger trigger, uint32_t subject_slot, Outbox& live);
  // Fires an ability of the pet in `owner_slot`; `affected` gathers the guids it reached
  // ("-88" for the shop). Skill commands are written unless `quiet`.
  void Fire(PlayerState& p, uint32_t owner_slot, const Ability& ability, uint32_t subject_slot, Outbox& live,
            bool quiet, std::vector<std::string>* affected);
  void ApplySkill(PlayerState& p, uint32_t owner_slot, uint32_t target_slot, const std::vector<int32_t>& e,
                  Outbox& live);
  void SummonInto(PlayerState& p, uint32_t owner_slot, uint32_t near_slot, uint32_t kind, uint32_t level, int32_t atk,
                  int32_t health, Outbox& live);
  uint32_t GatheredExp(const Pet& pet) const;
  bool ValidFormation(const PlayerState& p, const PetsFormation& request) const;
  void ApplyFormation(PlayerState& p, const PetsFormation& request);
  void RemoveFainted(PlayerState& p, Outbox& live);

  const GameData& data_;
  std::mt19937_64& rng_;
  GuidSource new_guid_;
  int depth_ = 0;
};

}  // namespace pawarena::server::game
