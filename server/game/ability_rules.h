#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "wire/game_rules.h"

namespace pawarena::server::game {

// What the numbers of an ability row mean (the tables' rules); the names are ours.
enum class Trigger : int32_t {
  None = 0,
  Buy = 1,
  Sell = 2,
  LevelUp = 3,
  EndTurn = 4,
  StartTurn = 5,
  StartBattle = 6,
  BeforeAttack = 7,
  Hurt = 8,
  Faint = 9,
  Summoned = 10,
  GoodsUsed = 11,
};

// Whose event it is.
enum class Trigby : int32_t {
  Self = 0,
  AnyFriend = 1,
  FriendAhead = 2,
  AnyEnemy = 3,
};

// AffTarget[i]: who receives effect entry i.
enum class TargetKind : int32_t {
  Self = 1,
  FriendAhead = 2,
  FriendBehind = 3,
  OtherFriends = 4,
  OneRandomFriend = 5,
  TwoRandomFriends = 6,
  ThreeRandomFriends = 7,
  FrontEnemy = 8,
  LastEnemy = 9,
  RandomEnemy = 10,
  AllEnemies = 11,
  WeakestEnemy = 12,
  Shop = 13,
  Player = 14,
  Damager = 15,
  Subject = 16,
  WholeArmy = 17,
};

// The effect kinds, the skill ids and the cap are the protocol's.
using wire::EffectKind;
using wire::kStatCap;
using wire::SkillId;

inline int32_t Arg(const std::vector<int32_t>& e, size_t i, int32_t fallback = 0) {
  return i < e.size() ? e[i] : fallback;
}
// A stat change never takes attack or health below 1, nor above the cap.
inline int32_t StatChange(int32_t value, int32_t delta) { return std::clamp(value + delta, 1, std::max(1, kStatCap)); }
inline int32_t Cap(int32_t value) { return std::clamp(value, 0, kStatCap); }

}  // namespace pawarena::server::game
