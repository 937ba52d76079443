#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "client/bot/bot_figures.h"
#include "client/bot/bot_options.h"
#include "client/bot/recruit_policy.h"
#include "engine/driver/script_driver.h"

namespace bot {

// Plays the game through its own pages, as a person would: each step looks at the pages that are
// open and presses, drags and waits through the script driver, so every press goes through the
// real raycast. Logs one line per round and per game. Exit status: 0 once `games` games are over
// (or the program was told to quit), 3 when nothing changed for `stallSeconds`, 4 on an alert
// the bot cannot answer.
class BotPlayer {
 public:
  explicit BotPlayer(BotOptions options);
  int Run();

 private:
  enum class Step { Going, Done, Stuck };
  int Play();
  Step Act();
  bool Recruit();
  bool Do(const std::string& script);
  // Once per file, with --bot-shots, into the working folder.
  void Shot(const std::string& file);
  std::string Situation() const;
  std::string OpenPages() const;
  void NoteRound();

  BotOptions options_;
  RecruitPolicy policy_;
  engine::ScriptDriver driver_;
  BotFigures figures_;
  int gamesDone_ = 0;
  std::uint32_t round_ = 0;
  int actionsThisTurn_ = 0;
  bool offerHeld_ = false;  // the offer its last freeze selected is still selected
  bool inGame_ = false;
  bool givingUp_ = false;
  std::set<std::string> taken_;
  std::string lastSituation_;
  std::chrono::milliseconds Now() const { return options_.clock->Now(); }
  std::chrono::milliseconds lastChange_{0};
  std::optional<std::chrono::milliseconds> arenaPressed_;
};

}  // namespace bot
