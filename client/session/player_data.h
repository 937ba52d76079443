#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "wire/Player.pb.h"

namespace session {

// The player's state as the server last sent it. Pages read it; only the handlers of
// DataManager write it (and the settlement, which counts the battle just shown: one more win,
// or the health the record carries).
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
  // From the entry into a game (S2C_ENTER_CHESS, or C2S_NEW_GAME after a reconnection) to its
  // S2C_CHESS_END; the points balance at its start, so the game-over screen can show what the
  // game earned.
  bool inGame = false;
  std::uint32_t pointsAtGameStart = 0;
};

}  // namespace session
