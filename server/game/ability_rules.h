#pragma once

#include <cstdint>

namespace pawarena::server::game {

// What the numbers of an ability row mean. The values are the tables' own; the names are ours.
enum class Trigger : int32_t {
  None = 0,
  Buy = 1,          // the pet was bought (or a pet was bought, with Trigby AnyFriend)
  Sell = 2,
  LevelUp = 3,
  EndTurn = 4,
  StartTurn = 5,
  StartBattle = 6,
  BeforeAttack = 7,
  Hurt = 8,
  Faint = 9,
  Summoned = 10,    // a pet was summoned
  GoodsUsed = 11,   // goods were used on the pet
};

enum class Trigby : int32_t {
  Self = 0,
  SelfToo = 1,      // the same as Self
  FriendAhead = 2,  // the friend directly in front
  AnyFriend = 3,    // any other pet of the same side
};

// AffTarget = [kind, count]; no targets means the pet itself.
enum class TargetKind : int32_t {
  Self = 1,
  RandomFriends = 2,
  AllFriends = 3,
  FriendBehind = 4,
  FriendAhead = 5,
  FrontEnemy = 6,
  RandomEnemies = 7,
  AllEnemies = 8,
  Shop = 9,
  WeakestEnemy = 10,  // lowest health
  Subject = 11,       // the pet the trigger was about
  WholeSide = 12,     // every pet of the side, the pet itself included
  LastEnemy = 13,
};

// Effect entry [kind, value, ...]; the kinds are fixed by the protocol.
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
  Summon = 9001,      // [12, 9001, pet kind, count, atk, health]
  Reborn = 9003,      // [12, 9003, health]: back once per battle after fainting
  AtkMultiply = 9005, // [12, 9005, factor]: target gains the source's attack times factor
  Strike = 9006,      // [12, 9006, damage]
  Execute = 9008,     // [12, 9008]: the target faints
  Splash = 9009,      // [12, 9009, damage]: the target and the pet behind it
  Drain = 9014,       // [12, 9014, damage]: damage, the source heals as much
  Guard = 10004,      // [12, 10004, num, times]: a shield
  Shake = 10005,      // [12, 10005, loss]: the target loses attack
};

inline constexpr int32_t kStatCap = 50;

}  // namespace pawarena::server::game
