/*
 * Turns five binary table files into one shared, read-only GameData and answers lookups in it.
 * Load reads the pet and goods tables before their attribute tables, because those attach levels
 * and effects to entries that must already be there. A missing file, a failed decode, a repeated
 * pet or goods id, or an attribute row without an owner throws GameDataError instead of giving
 * back partial data. The lookups return pointers into the maps, which last as long as the GameData
 * does.
 */
#include "server/game/game_data.h"

#include <fstream>
#include <sstream>

#include "wire/table_decoder.h"

namespace pawarena::server::game {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw GameDataError("table file missing: " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each row checks the decoder before it keeps anything: a row read past a cut holds empty values.
template <typename RowFn>
void ReadRows(const std::filesystem::path& file, RowFn read_row) {
  const std::string bytes = ReadAll(file);
  wire::TableDecoder reader({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  const uint32_t count = reader.ReadCompactUint();
  // The count comes from the file itself, so ok() is checked on each pass: a table cut short stops
  // at the first failed read instead of running on to the claimed count.
  for (uint32_t i = 0; i < count && reader.ok(); ++i) read_row(reader);
  if (!reader.ok()) throw GameDataError(file.string() + ": " + reader.error());
}

// Splits a PetAttr key: the pet id's digits followed by the level's digits.
bool SplitPetAttrKey(const std::map<uint32_t, PetKind>& pets, int32_t key, int32_t level, uint32_t& pet_id) {
  const std::string text = std::to_string(key);
  const std::string suffix = std::to_string(level);
  // Key 1012 with level 2 gives pet 101. Key 2 with level 2 is refused, since no digits would be
  // left for the id.
  if (text.size() <= suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  pet_id = static_cast<uint32_t>(std::stoul(text.substr(0, text.size() - suffix.size())));
  return pets.count(pet_id) != 0;
}

}  // namespace

std::shared_ptr<const GameData> GameData::Load(const std::filesystem::path& dir, const std::string& ext) {
  auto data = std::make_shared<GameData>();
  ReadRows(dir / ("pet_tbpet" + ext), [&](wire::TableDecoder& r) {
    PetKind pet;
    pet.id = static_cast<uint32_t>(r.ReadInt());
    pet.name = r.ReadString();
    pet.tier = r.ReadInt();
    pet.cost = r.ReadInt();
    pet.atk = r.ReadInt();
    pet.health = r.ReadInt();
    const std::vector<int32_t> add = r.ReadIntList();
    // A list with fewer than two entries leaves the flag off.
    pet.summoned_only = add.size() > 1 && add[1] == 1;
    // Returning early does not hide the failure: ReadRows sees ok() turn false and throws.
    if (!r.ok()) return;
    if (!data->pets.emplace(pet.id, pet).second) throw GameDataError("pet id twice: " + std::to_string(pet.id));
  });
  ReadRows(dir / ("pet_tbpetattr" + ext), [&](wire::TableDecoder& r) {
    const int32_t key = r.ReadInt();
    // Read and dropped, because columns are decoded in order and the ones after it must line up.
    r.ReadString();
    const int32_t level = r.ReadInt();
    PetLevel row;
    row.exp = r.ReadInt();
    row.ability.trigger = r.ReadInt();
    row.ability.trigby = r.ReadInt();
    row.ability.effects = r.ReadIntListList();
    row.ability.targets = r.ReadIntList();
    r.ReadString();
    if (!r.ok()) return;
    uint32_t pet_id = 0;
    if (!SplitPetAttrKey(data->pets, key, level, pet_id)) {
      throw GameDataError("pet level row " + std::to_string(key) + " names no pet");
    }
    // SplitPetAttrKey has confirmed the pet, so this lookup cannot create an empty one. A repeated
    // level row replaces the earlier one.
    data->pets[pet_id].levels[level] = row;
  });
  ReadRows(dir / ("prop_tbprop" + ext), [&](wire::TableDecoder& r) {
    GoodsKind goods;
    goods.id = static_cast<uint32_t>(r.ReadInt());
    goods.name = r.ReadString();
    goods.tier = r.ReadInt();
    goods.cost = r.ReadInt();
    goods.type = r.ReadInt();
    if (!r.ok()) return;
    if (!data->goods.emplace(goods.id, goods).second)
      throw GameDataError("goods id twice: " + std::to_string(goods.id));
  });
  ReadRows(dir / ("prop_tbpropattr" + ext), [&](wire::TableDecoder& r) {
    const auto id = static_cast<uint32_t>(r.ReadInt());
    r.ReadString();
    const int32_t use_target = r.ReadInt();
    Ability effect;
    effect.trigger = r.ReadInt();
    effect.trigby = r.ReadInt();
    effect.effects = r.ReadIntListList();
    effect.targets = r.ReadIntList();
    r.ReadString();
    if (!r.ok()) return;
    // Goods without a row in this table keep use_target 0 and an empty effect.
    auto it = data->goods.find(id);
    if (it == data->goods.end()) throw GameDataError("goods effect " + std::to_string(id) + " names no goods");
    it->second.use_target = use_target;
    it->second.effect = effect;
  });
  ReadRows(dir / ("shop_tbshop" + ext), [&](wire::TableDecoder& r) {
    Cosmetic c;
    c.id = static_cast<uint32_t>(r.ReadInt());
    r.ReadString();
    c.cost = r.ReadInt();
    c.type = r.ReadInt();
    if (!r.ok()) return;
    data->cosmetics.push_back(c);
  });
  bool has_tier_one = false;
  for (const auto& [id, pet] : data->pets) has_tier_one |= pet.tier <= 1;
  if (!has_tier_one) throw GameDataError("the tables in " + dir.string() + " hold no pet of tier 1");
  return data;
}

const PetKind* GameData::Pet(uint32_t id) const {
  auto it = pets.find(id);
  return it == pets.end() ? nullptr : &it->second;
}

const GoodsKind* GameData::Goods(uint32_t id) const {
  auto it = goods.find(id);
  return it == goods.end() ? nullptr : &it->second;
}

// Null stands for an unknown pet, a level without a row, and a row whose ability is empty.
const Ability* GameData::PetAbility(uint32_t id, uint32_t level) const {
  const PetKind* pet = Pet(id);
  if (!pet) return nullptr;
  auto it = pet->levels.find(static_cast<int32_t>(level));
  return it == pet->levels.end() || it->second.ability.empty() ? nullptr : &it->second.ability;
}

int32_t GameData::LevelExp(uint32_t id, uint32_t level) const {
  const PetKind* pet = Pet(id);
  if (pet) {
    auto it = pet->levels.find(static_cast<int32_t>(level));
    if (it != pet->levels.end() && it->second.exp > 0) return it->second.exp;
  }
  // Also reached for unknown pets and for rows with experience of 0 or less, so the result is at
  // least 1.
  return level == 1 ? 2 : level == 2 ? 3 : 1;
}

// Counts pets that are only summoned too, and gives 1 when there are no pets.
int32_t GameData::TopTier() const {
  int32_t top = 1;
  for (const auto& [id, pet] : pets) top = std::max(top, pet.tier);
  return top;
}

}  // namespace pawarena::server::game
