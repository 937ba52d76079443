#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pawarena::server::game {

// An ability or a goods effect exactly as the tables give it; `ability_rules.h` says what the
// numbers mean.
struct Ability {
  int32_t trigger = 0;
  int32_t trigby = 0;
  std::vector<std::vector<int32_t>> effects;  // AffArgs: [kind, value, ...]
  std::vector<int32_t> targets;               // AffTarget
  bool empty() const { return trigger == 0 || effects.empty(); }
};

struct PetLevel {
  int32_t exp = 0;  // experience that fills this level
  Ability ability;
};

struct PetKind {
  uint32_t id = 0;
  std::string name;
  int32_t tier = 1;
  int32_t cost = 3;
  int32_t atk = 1;
  int32_t health = 1;
  bool summoned_only = false;          // never offered in the shop
  std::map<int32_t, PetLevel> levels;  // 1 to 3
};

struct GoodsKind {
  uint32_t id = 0;
  std::string name;
  int32_t tier = 1;
  int32_t cost = 3;
  int32_t type = 0;
  int32_t use_target = 0;
  Ability effect;
};

struct Cosmetic {
  uint32_t id = 0;
  int32_t cost = 0;
  int32_t type = 0;  // 1 background, 2 hat
};

class GameDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The game's static data: pets with their levels, goods, the cosmetics shop.
struct GameData {
  std::map<uint32_t, PetKind> pets;
  std::map<uint32_t, GoodsKind> goods;
  std::vector<Cosmetic> cosmetics;

  // Reads "pet_tbpet", "pet_tbpetattr", "prop_tbprop", "prop_tbpropattr" and "shop_tbshop"
  // (with `extension`) from `dir`. Throws GameDataError on a missing or broken file, or data
  // a game cannot be played with (no pet of tier 1).
  static std::shared_ptr<const GameData> Load(const std::filesystem::path& dir, const std::string& extension);

  const PetKind* Pet(uint32_t id) const;
  const GoodsKind* Goods(uint32_t id) const;
  // The ability of a pet kind at a level; none when the level has no row.
  const Ability* PetAbility(uint32_t id, uint32_t level) const;
  // Experience that fills `level` (2 for level 1, 3 for level 2 when the row has none).
  int32_t LevelExp(uint32_t id, uint32_t level) const;
  int32_t TopTier() const;
};

}  // namespace pawarena::server::game
