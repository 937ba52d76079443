/*
 * Turns a JSON battle file into a ReplayRecord, stages it in the session's player data, and
 * compares what the battle page shows at the end with the end the file gives. The loader runs the
 * part parsers in turn; each reports failure by returning false with a reason, to which the loader
 * adds the file name. Staging has to come before the battle page reads the player data, and the
 * comparison means something only once the page has played the record out. The record's pets are
 * matched to the page's views by guid.
 */
#include "client/pages/battle/battle_replay.h"

#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "client/pages/battle/battle_main.h"
#include "client/session/data_manager.h"
#include "engine/core/game_object.h"

namespace battle {

namespace {

// World units: a hundredth of a canvas unit.
constexpr float kPlaceTolerance = 0.01f;

// The part is written back to text so that protobuf's own JSON reader fills the message. With its
// default options a field the message does not know fails the whole part.
template <typename Message>
bool ParsePart(const nlohmann::json& doc, const char* key, Message& out, std::string* error) {
  // contains() has to come first: operator[] on a const json object is undefined for a key that is
  // not there.
  if (!doc.contains(key) || !doc[key].is_object()) {
    *error = fmt::format("no \"{}\" object", key);
    return false;
  }
  const auto status = google::protobuf::util::JsonStringToMessage(doc[key].dump(), &out);
  if (!status.ok()) {
    *error = fmt::format("\"{}\" does not read as {}: {}", key, out.GetTypeName(), std::string(status.message()));
    return false;
  }
  return true;
}

// A file without "end" is accepted and leaves the list empty, so a later comparison has nothing to
// report. On a bad entry the ones before it are already in `out`; the caller then drops the whole
// record.
bool ParseEnd(const nlohmann::json& doc, std::vector<ReplayRecord::EndPet>& out, std::string* error) {
  if (!doc.contains("end")) return true;
  if (!doc["end"].is_array()) {
    *error = "\"end\" is not a list";
    return false;
  }
  for (const auto& entry : doc["end"]) {
    ReplayRecord::EndPet pet;
    // at() throws on a missing key and get() on a wrong type, and both exceptions derive from the
    // one caught here. "slot" may be absent, but if present it must be a number too.
    try {
      pet.guid = entry.at("guid").get<std::string>();
      pet.camp = entry.at("camp").get<std::uint32_t>();
      pet.atk = entry.at("atk").get<std::int32_t>();
      pet.health = entry.at("health").get<std::int32_t>();
      pet.onField = entry.at("on_field").get<bool>();
      if (entry.contains("slot")) pet.slot = entry.at("slot").get<std::int32_t>();
    } catch (const nlohmann::json::exception& e) {
      *error = fmt::format("an entry of \"end\" does not read: {}", e.what());
      return false;
    }
    out.push_back(std::move(pet));
  }
  return true;
}

}  // namespace

std::optional<ReplayRecord> LoadReplayRecord(const std::filesystem::path& file, std::string* error) {
  std::string ignored;
  // A caller may pass null; the messages then go to a local string, and the code below can write
  // without checking.
  if (!error) error = &ignored;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    *error = fmt::format("{}: no such file", file.string());
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  // The test that follows is on `in`, which has failed if the file did not open. An empty file
  // passes it, because inserting no characters fails `text` and not `in`; it is then turned down
  // as not a JSON object.
  text << in.rdbuf();
  if (!in) {
    *error = fmt::format("{}: cannot be read", file.string());
    return std::nullopt;
  }
  const auto doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = fmt::format("{}: not a battle record (not a JSON object)", file.string());
    return std::nullopt;
  }
  ReplayRecord record;
  record.file = file;
  std::string why;
  if (!ParsePart(doc, "info", record.info, &why) || !ParsePart(doc, "cmds", record.cmds, &why) ||
      !ParseEnd(doc, record.end, &why)) {
    *error = fmt::format("{}: not a battle record ({})", file.string(), why);
    return std::nullopt;
  }
  return record;
}

// A path that is not a folder comes back as it is, even if nothing exists there, which leaves the
// error to LoadReplayRecord. Subfolders are not searched.
std::vector<std::filesystem::path> ReplayFiles(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return {path};
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // The directory iterator promises no order.
  std::sort(files.begin(), files.end());
  return files;
}

// Replaces six fields of the player data and leaves the rest alone. They are copies, so later
// changes to the player info, such as the settlement's, do not reach the record.
void StageReplay(const ReplayRecord& record) {
  auto& data = *session::DataManager::Instance()->playerData;
  auto pets = [](const BattlePlayer& side) {
    std::map<std::uint32_t, _Pet> out;
    for (const auto& [slot, pet] : side.pets()) out[slot] = pet;
    return out;
  };
  data.playerInfo = record.info.player().info();
  data.enemyInfo = record.info.enemy().info();
  data.armyPet = pets(record.info.player());
  data.enemyPet = pets(record.info.enemy());
  data.camp = record.info.player().camp();
  data.battleCmds = record.cmds;
}

// Walks the record's list, so a pet on the field that the record does not name goes unnoticed.
// Wrong stats do not end the check of a pet: it can give one line for its stats and another for
// its place.
std::vector<std::string> CompareReplayEnd(const BattleMain& page, const ReplayRecord& record) {
  std::vector<std::string> lines;
  for (const auto& end : record.end) {
    auto it = page.entityList.find(end.guid);
    const BattleSlot* view = it == page.entityList.end() ? nullptr : it->second.get();
    // An entry in entityList is not enough to count as shown: its root must be active and it must
    // hold a pet. The order of the tests guards the pointers.
    const bool shown = view && view->goRoot && view->goRoot->activeSelf() && view->pet;
    if (!end.onField) {
      if (shown) lines.push_back(fmt::format("{} still stands, the record says it fainted", end.guid));
      continue;
    }
    if (!shown) {
      lines.push_back(fmt::format("{} is not on the field, the record has it at {}/{}", end.guid, end.atk, end.health));
      continue;
    }
    const auto atk = view->ShownAttack(), health = view->ShownHealth();
    if (atk != end.atk || health != end.health) {
      lines.push_back(fmt::format("{} shows {}/{}, the record says {}/{}", end.guid, atk, health, end.atk, end.health));
    }
    if (end.slot == 0) continue;
    const bool army = end.camp == record.info.player().camp();
    const auto& slots = army ? page.posArmy : page.posEnemy;
    // The slot is used directly as an index, so place 0 of the vector is never compared. With six
    // entries, slots 1 to 5 pass and 6 is reported.
    if (end.slot < 1 || end.slot >= static_cast<std::int32_t>(slots.size())) {
      lines.push_back(fmt::format("{} ends at slot {}, outside the field", end.guid, end.slot));
      continue;
    }
    const engine::Vector3 at = view->goRoot->transform().position();
    const engine::Vector3 want = slots[static_cast<std::size_t>(end.slot)];
    // Only x and y count. A pet 0.005 off its slot passes, one 0.02 off is reported.
    if (std::abs(at.x - want.x) > kPlaceTolerance || std::abs(at.y - want.y) > kPlaceTolerance) {
      lines.push_back(fmt::format("{} stands at ({:.2f}, {:.2f}), the record has it at slot {} ({:.2f}, {:.2f})",
                                  end.guid, at.x, at.y, end.slot, want.x, want.y));
    }
  }
  return lines;
}

}  // namespace battle
