// Arbitrary bytes as a driver script. Parsing either stops at a line that exists with a reason,
// or gives commands whose numbers are usable: finite, and time-outs and waits not negative.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/driver/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  std::vector<engine::ScriptCommand> commands;
  const auto error = engine::ParseScript(text, commands);
  if (error && (error->line < 1 || error->line > lines || error->message.empty())) __builtin_trap();
  int previous = 0;
  for (const auto& c : commands) {
    if (c.line <= previous || c.line > lines) __builtin_trap();
    previous = c.line;
    if (c.source.empty() || c.source.find('\n') != std::string::npos) __builtin_trap();
    if (!std::isfinite(c.seconds) || c.seconds < 0 || !std::isfinite(c.x) || !std::isfinite(c.y)) __builtin_trap();
  }
  return 0;
}
