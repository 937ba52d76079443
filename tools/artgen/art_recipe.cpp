/*
 * Builds the lists of ids to draw from a JSON recipe and optional JSON tables. LoadRecipe first
 * reads four sets from the recipe, then lets ReadTable replace the ids of each set whose table is
 * found. That order matters, because glyphs chosen in the recipe must be in place before a table
 * offers its own. Ids pass through a std::set on either route, so they end up sorted and unique,
 * which EmojiFor's binary search needs.
 */
#include "tools/artgen/art_recipe.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace artgen {
namespace {

using nlohmann::json;

std::string Lower(std::string s) {
  // tolower is undefined for negative values, so the lambda takes unsigned char to cover bytes
  // above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

json ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    // The parser's message does not name the file, so the path is put in front.
    throw std::runtime_error(path.string() + ": " + e.what());
  }
}

// The capitalised spelling wins when a row has both. The result points into row, so it is valid
// only as long as the document lives.
const json* Field(const json& row, const char* upper, const char* lower) {
  if (auto it = row.find(upper); it != row.end()) return &*it;
  if (auto it = row.find(lower); it != row.end()) return &*it;
  return nullptr;
}

// "pet_tbpet" is found as pet_tbpet.json, tbpet.json or TbPet.json.
std::filesystem::path FindTableSource(const std::filesystem::path& folder, const std::string& table) {
  std::error_code ec;
  if (table.empty() || !std::filesystem::is_directory(folder, ec)) return {};
  const std::string full = Lower(table);
  const auto cut = full.find('_');
  // Cuts at the first underscore: "pet_tbpet" gives "tbpet", and a name without one stays whole.
  const std::string shortName = cut == std::string::npos ? full : full.substr(cut + 1);
  std::vector<std::filesystem::path> hits;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const std::string stem = Lower(entry.path().stem().string());
    if (stem == full || stem == shortName) hits.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the same file win on each run when several
  // match.
  std::sort(hits.begin(), hits.end());
  return hits.empty() ? std::filesystem::path{} : hits.front();
}

// The rows: the document itself when it is an array, else its first array of objects.
const json* Rows(const json& doc) {
  if (doc.is_array()) return &doc;
  if (doc.is_object()) {
    // The JSON library keeps object keys sorted, so "first" means first by key, not by place in
    // the file. Empty arrays and arrays of plain values are passed over.
    for (const auto& [key, value] : doc.items()) {
      if (value.is_array() && !value.empty() && value.front().is_object()) return &value;
    }
  }
  return nullptr;
}

// Without a table file the recipe's ids stay as they are. With one they are replaced outright,
// even if no row passes the checks and the list ends up empty.
void ReadTable(IdSet& set, const std::filesystem::path& tables) {
  const auto path = FindTableSource(tables, set.table);
  if (path.empty()) return;
  const json doc = ReadJson(path);
  const json* rows = Rows(doc);
  if (!rows) throw std::runtime_error(path.string() + ": no rows found");
  std::set<int> ids;
  for (const json& row : *rows) {
    if (!row.is_object()) continue;
    const json* id = Field(row, "Id", "id");
    if (!id || !id->is_number_integer()) continue;
    if (set.type != 0) {
      const json* type = Field(row, "Type", "type");
      if (!type || !type->is_number_integer() || type->get<int>() != set.type) continue;
    }
    ids.insert(id->get<int>());
    if (const json* rank = Field(row, "Rank", "rank"); rank && rank->is_number_integer()) {
      // When an id is repeated, the last row's rank stands, while the glyph below is kept from the
      // first row that has one.
      set.rank[id->get<int>()] = rank->get<int>();
    }
    // The row's own glyph, so the picture matches the name; the recipe's choice still wins.
    if (const auto glyph = row.find("_emoji");
        glyph != row.end() && glyph->is_string() && !glyph->get<std::string>().empty()) {
      set.emoji.try_emplace(id->get<int>(), glyph->get<std::string>());
    }
  }
  set.ids.assign(ids.begin(), ids.end());
  set.fromTable = true;
}

// The section itself is required, but each key inside it may be left out.
IdSet ReadSet(const json& recipe, const char* key, const std::filesystem::path& file) {
  IdSet set;
  const auto it = recipe.find(key);
  if (it == recipe.end() || !it->is_object()) throw std::runtime_error(file.string() + ": missing \"" + key + "\"");
  const json& j = *it;
  try {
    set.table = j.value("table", "");
    set.type = j.value("type", 0);
    std::set<int> ids;
    if (auto it = j.find("ids"); it != j.end()) {
      for (const json& id : *it) ids.insert(id.get<int>());
    }
    set.ids.assign(ids.begin(), ids.end());
    if (auto it = j.find("pool"); it != j.end()) {
      for (const json& e : *it) set.pool.push_back(e.get<std::string>());
    }
    if (auto it = j.find("emoji"); it != j.end()) {
      // JSON keys are strings, so ids are converted here. A key that is not a number makes stoi
      // throw.
      for (const auto& [id, glyph] : it->items()) set.emoji[std::stoi(id)] = glyph.get<std::string>();
    }
    if (auto it = j.find("themes"); it != j.end()) {
      for (const auto& [id, theme] : it->items()) set.theme[std::stoi(id)] = theme.get<int>();
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(file.string() + ": \"" + key + "\": " + e.what());
  }
  return set;
}

}  // namespace

std::string IdSet::EmojiFor(int id) const {
  if (auto it = emoji.find(id); it != emoji.end()) return it->second;
  if (pool.empty()) return {};
  // Position in the sorted ids, so neighbouring ids never share a glyph until the pool wraps.
  const auto pos = std::lower_bound(ids.begin(), ids.end(), id) - ids.begin();
  // With ids 57, 70, 80 and a pool of two, the positions 0, 1, 2 give glyphs 0, 1, 0. An id above
  // all the others gets position ids.size(), which the remainder still brings into range.
  return pool[static_cast<std::size_t>(pos) % pool.size()];
}

ArtRecipe LoadRecipe(const std::filesystem::path& assets) {
  const auto file = assets / "art" / "art.json";
  const json recipe = ReadJson(file);
  ArtRecipe out{ReadSet(recipe, "pets", file), ReadSet(recipe, "goods", file), ReadSet(recipe, "hats", file),
                ReadSet(recipe, "backgrounds", file)};
  for (IdSet* set : {&out.pets, &out.goods, &out.hats, &out.backgrounds}) ReadTable(*set, assets / "tables");
  return out;
}

}  // namespace artgen
