#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "wire/Player.pb.h"

namespace session {

// The player's state as the server last sent it. Pages read it; only the handlers of
// DataManager write it (and the settlement, which adjusts the shown wins or health by one).
struct PlayerData {
  Skins charSkins;
  PlayerInfo playerInfo;
  BattleCmds battleCmds;
  PlayerInfo enemyInfo;
  std::map<std::uint32_t, _Pet> armyPet;
  std::map<std::uint32_t, _Pet> food;
  std::map<std::uint32_t, _Pet> enemyPet;
  std::map<std::string, std::uint32_t> freeze;
  std::map<std::uint32_t, _Pet> shop;
  std::uint32_t camp = 0;
  std::optional<std::string> playerID;
};

}  // namespace session
