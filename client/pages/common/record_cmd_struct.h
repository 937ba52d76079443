#pragma once

#include <optional>
#include <string>

#include "client/pages/common/cmd_args.h"
#include "client/pages/common/cmd_state.h"
#include "wire/Player.pb.h"

namespace common {

// One command ready to run; its handler is found under "cmd_" + `cmd`.
struct RecordCmdStruct {
  RecordCmd data;
  std::string cmd;
  CmdArgs args;
  CmdState state = CmdState::Wait;

  std::string HandlerKey() const { return "cmd_" + cmd; }

  // From a received command: "{}" read as "[]", the arguments parsed, state Wait. None when
  // the arguments do not parse (the reason goes to `error`).
  static std::optional<RecordCmdStruct> From(const RecordCmd& data, std::string* error = nullptr);
};

}  // namespace common
