#pragma once

#include <memory>

#include "server/game/game_data.h"

namespace pawarena::server::game {

// A few pets and goods with known abilities, for rule tests.
inline constexpr uint32_t kPlain = 1;     // 2/2, no ability
inline constexpr uint32_t kCheerer = 2;   // 1/3, bought: every other friend +1 attack
inline constexpr uint32_t kMerchant = 3;  // tier 2, 2/2, sold: the player gains 2 coins
inline constexpr uint32_t kSpawner = 4;   // 1/1, faints: summons a 2/2 token in its place
inline constexpr uint32_t kWall = 5;      // 0/5, never hurts anyone
inline constexpr uint32_t kToken = 9;     // summoned only
inline constexpr uint32_t kApple = 20;    // eaten: +1/+1
inline constexpr uint32_t kCharm = 21;    // carried: comes back 1/1 after fainting
inline constexpr uint32_t kFeast = 22;    // shop pets +1/+1

inline std::shared_ptr<const GameData> TestGameData() {
  auto d = std::make_shared<GameData>();
  auto pet = [&](uint32_t id, int32_t tier, int32_t atk, int32_t hp, Ability a = {}, bool summoned_only = false) {
    PetKind k;
    k.id = id;
    k.name = "pet" + std::to_string(id);
    k.tier = tier;
    k.atk = atk;
    k.health = hp;
    k.summoned_only = summoned_only;
    for (int32_t level = 1; level <= 3; ++level) k.levels[level] = PetLevel{level == 1 ? 2 : level == 2 ? 3 : 1, a};
    d->pets[id] = k;
  };
  pet(kPlain, 1, 2, 2);
  pet(kCheerer, 1, 1, 3, Ability{1, 0, {{4, 1}}, {4}});
  pet(kMerchant, 2, 2, 2, Ability{2, 0, {{1, 2}}, {14}});
  pet(kSpawner, 1, 1, 1, Ability{9, 0, {{12, 9001, kToken, 1, 2, 2}}, {1}});
  pet(kWall, 1, 0, 5);
  pet(kToken, 1, 2, 2, {}, true);
  auto goods = [&](uint32_t id, int32_t type, Ability a) {
    GoodsKind g;
    g.id = id;
    g.name = "goods" + std::to_string(id);
    g.tier = 1;
    g.cost = 3;
    g.type = type;
    g.use_target = 1;
    g.effect = a;
    d->goods[id] = g;
  };
  goods(kApple, 1, Ability{11, 0, {{9, 1, 1}}, {1}});
  goods(kCharm, 3, Ability{9, 0, {{12, 9003, 1, 1}}, {1}});
  goods(kFeast, 2, Ability{11, 0, {{2, 1, 1}}, {13}});
  return d;
}

}  // namespace pawarena::server::game
