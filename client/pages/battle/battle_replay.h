#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "wire/Player.pb.h"

namespace battle {

class BattleMain;

// A battle file of the game server's --record-dir: both armies as one side saw them, the
// record it was sent, and every pet's stats when the server had finished the battle.
struct ReplayRecord {
  struct EndPet {
    std::string guid;
    std::uint32_t camp = 0;
    std::int32_t atk = 0;
    std::int32_t health = 0;
    bool onField = false;
    // Where it stands at the end (1..5 of its side); 0 when the file does not say.
    std::int32_t slot = 0;
  };

  std::filesystem::path file;
  BattleInfo info;
  BattleCmds cmds;
  std::vector<EndPet> end;
};

// Reads a battle file; none, with the reason in `error`, when it is missing or not a record.
std::optional<ReplayRecord> LoadReplayRecord(const std::filesystem::path& file, std::string* error);

// The files that `path` names: itself, or every "*.json" in a folder, in name order.
std::vector<std::filesystem::path> ReplayFiles(const std::filesystem::path& path);

// Puts the record where the battle page reads it, as the session would have it from the
// server's two battle messages.
void StageReplay(const ReplayRecord& record);

// What the field shows at the end against the record's end: one line per pet that differs
// (shown, or missing, or still standing though it fainted, or standing elsewhere than its
// slot). Empty when they agree.
std::vector<std::string> CompareReplayEnd(const BattleMain& page, const ReplayRecord& record);

}  // namespace battle
