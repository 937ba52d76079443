#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/game/pet.h"

class RecordCmd;
class _Pet;
class BattleInfo;
class BattleCmds;

namespace pawarena::server::game {

// The arguments of one command, written as the client parses them (empty lists as "{}").
struct CmdArgs {
  std::string from;
  std::string to;
  std::optional<int32_t> preindex, curindex, num, shieldnum, times, slot;
  const Pet* pet = nullptr;  // written as a full pet record
  uint32_t pet_slot = 0;
  uint32_t pet_camp = 0;
  std::optional<std::vector<std::string>> targets;
  std::optional<std::vector<std::vector<int32_t>>> effs;
};

std::string WriteArgs(const CmdArgs& args);

struct EndPet;
// A battle file of --record-dir: one side's `info` and `cmds` in protobuf's JSON form with the
// field names of the protocol, and `end`, every pet's stats when the battle was over. Empty
// when a message cannot be written.
std::string BattleFileText(const BattleInfo& info, const BattleCmds& cmds, const std::vector<EndPet>& end);
void FillPet(const Pet& pet, uint32_t slot, uint32_t camp, _Pet& out);

}  // namespace pawarena::server::game
