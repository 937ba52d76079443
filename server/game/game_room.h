#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "server/game/battle.h"
#include "server/game/game_data.h"
#include "server/game/outbox.h"
#include "server/game/player_state.h"
#include "server/game/recruit.h"
#include "server/game/scheduler.h"

class BattleInfo;
class BattleCmds;

namespace pawarena::server::game {

struct RoomOptions {
  std::chrono::milliseconds round_time{60'000};
  std::chrono::milliseconds play_end_timeout{90'000};
  uint32_t max_rounds = 60;  // a game of endless draws still ends
  uint64_t seed = 1;
  std::optional<std::filesystem::path> record_dir;
};

struct SeatInfo {
  std::string account;  // empty for a bot
  std::string name;
};

struct GameSummary {
  uint32_t rounds = 0;
  std::vector<std::string> winners;
  uint32_t battles = 0;
  uint64_t commands = 0;
};

// One game of up to 8 players, real and bots: rounds of recruiting, battles, the end.
// Everything runs on the thread of its scheduler.
class GameRoom {
 public:
  enum class Phase { Recruit, Battle, Over };

  struct Hooks {
    std::function<void(const std::string& account, const Outbox&)> deliver;
    std::function<void(const std::string& account)> battle_won;
    std::function<void(const std::string& account)> left;  // the game is over for that player
    std::function<void()> finished;
  };

  GameRoom(uint64_t id, std::shared_ptr<const GameData> data, Scheduler& scheduler, RoomOptions options,
           std::vector<SeatInfo> seats, Hooks hooks);
  ~GameRoom();
  GameRoom(const GameRoom&) = delete;
  GameRoom& operator=(const GameRoom&) = delete;

  void Start();
  // A player's connection is back (or new): the recruit page and the current state.
  void Attach(const std::string& account);
  void Detach(const std::string& account);
  void Handle(const std::string& account, uint32_t id, std::string_view body);
  bool Holds(const std::string& account) const;

  uint64_t id() const { return id_; }
  Phase phase() const { return phase_; }
  uint32_t round() const { return round_; }
  const GameSummary& summary() const { return summary_; }
  // For tests: a player's state by account.
  const PlayerState* State(const std::string& account) const;

 private:
  struct Seat {
    SeatInfo info;
    PlayerState state;
    bool bot = false;
    bool connected = false;
    bool in_game = true;
    bool play_end = false;
    Outbox battle_messages;  // resent to a player who returns during the battle phase
  };

  void StartRound();
  void MaybeFinishRecruit();
  void FinishRecruit();
  void RunBattles();
  void MaybeFinishBattle();
  void FinishBattle();
  void EndGame();
  void Leave(Seat& seat);
  void Send(Seat& seat, const Outbox& out);
  void Refuse(Seat& seat, uint32_t id, ErrorCode code);
  void WriteRecord(uint32_t battle, uint32_t camp, const ::BattleInfo& info, const ::BattleCmds& cmds,
                   const std::vector<EndPet>& end);
  Seat* Find(const std::string& account);
  const Seat* Find(const std::string& account) const;
  std::string NewGuid() { return "g" + std::to_string(id_) + "_" + std::to_string(++guids_); }
  bool real(const Seat& s) const { return !s.bot; }

  uint64_t id_;
  std::shared_ptr<const GameData> data_;
  Scheduler& scheduler_;
  RoomOptions options_;
  Hooks hooks_;
  std::mt19937_64 rng_;
  Recruit recruit_;
  std::vector<Seat> seats_;
  Phase phase_ = Phase::Recruit;
  uint32_t round_ = 0;
  uint64_t guids_ = 0;
  uint64_t timer_ = 0;
  std::chrono::milliseconds deadline_{0};
  GameSummary summary_;
};

}  // namespace pawarena::server::game
