#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "server/game/ability_rules.h"
#include "server/game/game_data.h"
#include "server/game/pet.h"

namespace pawarena::server::game {

struct RecordedCmd {
  std::string cmd;
  std::string args;  // JSON, as the client parses it
};

enum class BattleWinner : uint32_t { Draw = 0, First = 1, Second = 2 };

// A pet's stats when the battle is over, as the server computed them.
struct EndPet {
  std::string guid;
  uint32_t camp = 0;
  uint32_t slot = 0;
  int32_t atk = 0;
  int32_t health = 0;
  bool on_field = false;  // false: fainted
};

struct BattleRecord {
  BattleWinner winner = BattleWinner::Draw;
  std::map<uint32_t, std::vector<RecordedCmd>> turns;  // from 1
  std::vector<EndPet> end;                             // every pet that took part, summons included
  size_t command_count() const;
};

inline constexpr uint32_t kMaxBattleTurns = 50;

// Resolves one battle between two armies (camps 1 and 2): the front pets strike each other
// at once, fainted pets leave and the ones behind move up, abilities fire by their triggers.
// The same armies and seed always give the same record.
class Battle {
 public:
  Battle(const GameData& data, const Army& first, const Army& second, uint64_t seed, std::string summon_prefix);
  BattleRecord Run();

 private:
  struct Fighter {
    Pet pet;
    uint32_t camp = 0;
    uint32_t slot = 0;
    bool alive = true;
    bool reborn_used = false;
    bool fainted_once = false;
    std::array<const Ability*, 2> abilities{};  // its level's and its carried goods'
    // What a replay of the record shows for this pet so far; Reconcile keeps it equal to
    // the real stats, so the client never drifts from the server.
    int32_t shown_atk = 0;
    int32_t shown_health = 0;
  };
  struct Event {
    Trigger trigger;
    int subject;
    int other = -1;  // the damager of a hurt
  };

  void Emit(const char* cmd, std::string args);
  int Front(uint32_t camp) const;
  std::vector<int> Alive(uint32_t camp) const;
  bool SideEmpty(uint32_t camp) const { return Front(camp) < 0; }
  void Exchange();
  void Compact();
  // A hit from `source` (-1: none); shields and damage reduction apply unless piercing.
  void Hit(int target, int32_t damage, int source, bool piercing = false);
  void CheckFaints();
  void Resolve();
  void Dispatch(const Event& event);
  bool Matches(const Ability& ability, int owner, const Event& event) const;
  void Fire(int owner, const Ability& ability, const Event& event);
  std::vector<int> Targets(int owner, int32_t kind, const Event& event);
  void Apply(int owner, int target, const std::vector<int32_t>& effect);
  // What the client shows for an effect entry of a skill command.
  void Show(int owner, int target, const std::vector<int32_t>& effect);
  // Changes of attack or health that the commands so far do not show (a weakening, a
  // buff, a floor) are written as a skill command with Attack and Health entries.
  void Reconcile(int owner);
  void Summon(int owner, int place, uint32_t kind, uint32_t level, int32_t atk, int32_t health);
  // The first slot from `from` on that no living pet of the camp holds, or 0.
  uint32_t FreeSlot(uint32_t camp, uint32_t from) const;
  void Revive(int target, int32_t atk, int32_t health, uint32_t near_slot);
  void LookUpAbilities(Fighter& f) const;
  uint32_t Random(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

  const GameData& data_;
  std::vector<Fighter> fighters_;
  std::mt19937_64 rng_;
  std::string summon_prefix_;
  uint32_t summons_ = 0;
  uint32_t turn_ = 0;
  int budget_ = 0;  // ability firings left this turn, so chains always end
  std::deque<Event> events_;
  int first_fainted_[3] = {-1, -1, -1};  // per camp, for bringing it back
  BattleRecord record_;
  std::vector<RecordedCmd>* current_ = nullptr;
  uint32_t current_turn_ = 0;
};

}  // namespace pawarena::server::game
