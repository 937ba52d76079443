#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/pages/battle/battle_replay.h"

namespace app {

// pawarena --replay: plays battle files of the server's --record-dir on the battle page, one
// after the other, each with its settlement, and checks that every pet still on the field at
// the end shows the stats the server computed. No server is needed.
class ReplayBoot {
 public:
  static constexpr float kSettlementShown = 1.5f;

  // Every record the paths name (files, or folders of them); none, with the reason in `error`,
  // when one is missing or not a record, or there is none at all.
  static std::optional<std::vector<battle::ReplayRecord>> Load(const std::vector<std::string>& paths,
                                                               std::string* error);

  // Builds the UI root and the managers, opens the battle page on the first record; after the
  // last one the engine quits unless `quitAtEnd` is off (a script then decides).
  static void Start(std::vector<battle::ReplayRecord> records, bool quitAtEnd);

  // 0 while every ended record matched its end stats, else 1.
  static int Status();
};

}  // namespace app
