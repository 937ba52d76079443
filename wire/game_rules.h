#pragma once

#include <cstdint>

namespace wire {

// The rules of play that the client shows and the server applies: one definition for both.

inline constexpr std::uint32_t kArmySlots = 5;
inline constexpr std::uint32_t kShopSlots = 5;
inline constexpr std::uint32_t kGoodsSlots = 2;
inline constexpr std::uint32_t kWinsToWin = 10;
// No attack or health shown or kept goes above this.
inline constexpr std::int32_t kStatCap = 50;
// The target of a goods command that stands for every shop slot.
inline constexpr const char* kWholeShop = "-88";

// Effect entry [kind, value, ...] of an ability, as the commands carry it.
enum class EffectKind : std::int32_t {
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
inline constexpr std::int32_t kFirstEffectKind = 1;
inline constexpr std::int32_t kLastEffectKind = 13;

// The skill of an EffectKind::Skill entry (its value).
enum class SkillId : std::int32_t {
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

// The health a lost battle of that round costs.
std::uint32_t DefeatCost(std::uint32_t round);

// The highest tier of the shop in that round (1 to 6).
std::int32_t TierForRound(std::uint32_t round);

// The tier that opens with that round, or 0 when the round opens none.
std::int32_t TierOpenedBy(std::uint32_t round);

}  // namespace wire
