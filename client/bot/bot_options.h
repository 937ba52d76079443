#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "client/net/net_scheduler.h"

namespace bot {

struct BotOptions {
  std::uint64_t seed = 1;
  int games = 0;                              // games to finish before quitting; 0: play on until stopped
  bool shots = false;                         // one screenshot each of a recruit page, a battle and a settlement
  int giveUpRound = 0;                        // gives each game up from the in-round menu at this round; 0: never
  const std::atomic<bool>* finish = nullptr;  // once set, the bot quits on the main page after its game
  float stallSeconds = 60;                    // real seconds without any change before the bot gives up
  // The real time its waits are measured on; the connection's scheduler when null (tests step one).
  std::shared_ptr<net::NetScheduler> clock;
  // Between looks while nothing changes, so a fixed step does not spin a core.
  std::chrono::milliseconds idlePause{10};
  std::filesystem::path figuresFile;          // its figures as JSON lines (BotFigures); empty: none
};

}  // namespace bot
