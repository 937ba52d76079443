#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ScriptCommandEntry;

// One parsed line of a driver script.
struct ScriptCommand {
  const ScriptCommandEntry* entry = nullptr;  // which command (script_commands.h)
  int line = 0;
  std::string source;  // the line as written
  std::string path;    // the object, or the first of a drag; the page key of open
  std::string path2;   // the drop target of a drag
  std::string text;    // typed, expected or awaited text; the file of a shot or of wait-file
  float seconds = 0;   // wait length or time-out
  float x = 0, y = 0;  // click-at, window pixels
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses a script: one command a line, blank lines and lines starting with '#' skipped.
// Words are split at spaces; "double quotes" keep spaces (\" and \\ inside). A TEXT argument
// takes the rest of the line when unquoted (all but a trailing time-out that is a number).
// Each command's arguments are those of its entry in ScriptCommands().
// On a line that does not parse, returns its number and why.
std::optional<ScriptError> ParseScript(std::string_view text, std::vector<ScriptCommand>& out);

}  // namespace engine
