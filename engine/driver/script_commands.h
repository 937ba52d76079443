#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/driver/script.h"

namespace engine {

class ScriptDriver;

// What a command's words are; the parser reads them in order and the usage names them.
enum class ScriptArg {
  Seconds,    // SECONDS, a number not below 0
  Path,       // PATH: the first goes to `path`, a second to `path2`
  MaybePath,  // [PATH], last
  PageKey,    // PAGE_KEY
  File,       // FILE, into `text`
  Point,      // X Y, two numbers
  Text,       // TEXT: the rest of the line, up to a trailing [TIMEOUT]
  Timeout,    // [TIMEOUT], last: real seconds, default 10
};

// One command of the driver: everything about it lives in its entry.
struct ScriptCommandEntry {
  std::string_view name;
  std::vector<ScriptArg> args;
  std::string_view doc;  // its line in the table of engine/README.md
  // Runs it; ScriptDriver::kNext to go on with the next command, otherwise the exit status.
  int (*run)(ScriptDriver& driver, const ScriptCommand& c);
  // Read before the script starts (expect-log-error), wherever it stands.
  bool declaresLogError = false;
};

const std::vector<ScriptCommandEntry>& ScriptCommands();
const ScriptCommandEntry* FindScriptCommand(std::string_view name);
// "wait-for PATH [TIMEOUT]".
std::string Usage(const ScriptCommandEntry& entry);
// The Markdown table of every command, as engine/README.md shows it.
std::string ScriptCommandTable();

}  // namespace engine
