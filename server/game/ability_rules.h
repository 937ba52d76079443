#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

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

// Effect entry [kind, value, ...]; the kinds are the protocol's.
enum class EffectKind : int32_t {
  Coin = 1,
  Shop = 2,
  Experience = 3,
  Attack = 4,
  Health = 5,
  Shield = 6,
  Immuneinjury = 7,
  SecKill = 8,
  Buff = 9,
  TmpAtk = 10,
  TmpHealth = 11,
  Skill = 12,
  Damage = 13,
};

enum class SkillId : int32_t {
  Summon = 9001,      // [pet, level, atk, hp]
  SummonCopy = 9002,  // [atk, hp]
  Reborn = 9003,      // [atk, hp]
  NextLevel = 9004,
  AtkMultiply = 9005,  // [m]
  PercentHit = 9006,   // [percent of the source's attack]
  FreeRolls = 9007,    // [n]
  Execute = 9008,
  Splash = 9009,         // [n]
  PetDiscount = 9010,    // [n]
  ShopPetOfTier = 9011,  // [tier]
  Interest = 9012,       // [per, max]
  RollGoods = 9013,
  PiercingDamage = 9014,  // [n]
  CoinsNextTurn = 9015,   // [n]
  CoinsPerLevel = 10001,  // [level]
  PassExperience = 10002,
  SummonOfTier = 10003,  // [tier, atk, hp]
  OneHitShield = 10004,
  Weaken = 10005,          // [n]
  BringBackFirst = 10006,  // [atk, hp]
  GoodsDiscount = 10007,   // [n]
};

inline constexpr int32_t kStatCap = 50;

inline int32_t Arg(const std::vector<int32_t>& e, size_t i, int32_t fallback = 0) {
  return i < e.size() ? e[i] : fallback;
}
// A stat change never takes attack or health below 1, nor above the cap.
inline int32_t StatChange(int32_t value, int32_t delta) { return std::clamp(value + delta, 1, std::max(1, kStatCap)); }
inline int32_t Cap(int32_t value) { return std::clamp(value, 0, kStatCap); }

}  // namespace pawarena::server::game
