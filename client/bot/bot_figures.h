#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/foundation/event_params.h"

namespace bot {

// This process's resident memory.
long ResidentKb();

// The bot's figures as data: one JSON object a line in a file of its own, written at the end of
// each round and game and when the bot stops. Each line holds the totals so far: "rounds",
// "games_started", "games" (finished), "frames_sent", "frames_received", "errors" (error log
// lines), "disconnections", "resident_kb"; and "event" ("round", "game" or "end") with its
// "round" or "status". Main thread. Without a file nothing is written.
class BotFigures {
 public:
  explicit BotFigures(const std::filesystem::path& file);
  ~BotFigures();
  BotFigures(const BotFigures&) = delete;
  BotFigures& operator=(const BotFigures&) = delete;

  void Round(std::uint32_t round);
  void Game(std::uint32_t rounds);
  void End(int status);

 private:
  class ErrorCount;
  void OnDisconnect(foundation::EventParams);
  void Write(const char* event, const char* key, long long value);

  std::ofstream out_;
  std::shared_ptr<ErrorCount> errors_;
  std::uint64_t rounds_ = 0;
  std::uint64_t gamesStarted_ = 0;
  std::uint64_t games_ = 0;
  std::uint64_t disconnections_ = 0;
};

}  // namespace bot
