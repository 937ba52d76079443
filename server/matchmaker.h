#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/game/scheduler.h"

namespace pawarena::server {

// One waiting match of one type: players gather until the window ends or the match is full.
class Matchmaker {
 public:
  struct Hooks {
    // Every waiting player hears the count and the seconds left.
    std::function<void(const std::vector<std::string>& waiting, uint32_t count, uint64_t seconds_left)> update;
    // The match is complete: these players start a game (the rest are bots).
    std::function<void(std::vector<std::string> players)> start;
  };

  Matchmaker(game::Scheduler& scheduler, std::chrono::milliseconds window, uint32_t max_players, Hooks hooks);
  ~Matchmaker();

  void Join(const std::string& account);
  bool Leave(const std::string& account);
  bool Waiting(const std::string& account) const;
  uint32_t max_players() const { return max_; }

 private:
  void Broadcast();
  void Close();

  game::Scheduler& scheduler_;
  std::chrono::milliseconds window_;
  uint32_t max_;
  Hooks hooks_;
  std::vector<std::string> waiting_;
  std::chrono::milliseconds deadline_{0};
  uint64_t timer_ = 0;
};

}  // namespace pawarena::server
