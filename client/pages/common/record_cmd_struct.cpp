/*
 * Turns a received message into a runnable record; parsing comes first, so refused arguments
 * return before the message is copied.
 */
#include "client/pages/common/record_cmd_struct.h"

namespace common {

std::optional<RecordCmdStruct> RecordCmdStruct::From(const RecordCmd& data, std::string* error) {
  auto args = CmdArgs::Parse(CmdArgs::EmptyObjectsAsLists(data.args()), error);
  if (!args) return std::nullopt;
  RecordCmdStruct record;
  record.data = data;
  record.cmd = data.cmd();
  record.args = std::move(*args);
  return record;
}

}  // namespace common
