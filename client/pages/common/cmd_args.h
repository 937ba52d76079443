#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/Player.pb.h"

namespace common {

// The arguments of a battle or live command. A key that is missing leaves its field at 0,
// empty or none.
struct CmdArgs {
  std::string from;
  std::string to;
  std::int32_t preindex = 0;
  std::int32_t curindex = 0;
  std::int32_t num = 0;
  std::int32_t shieldnum = 0;
  std::int32_t times = 0;
  std::optional<_Pet> pet;
  std::int32_t slot = 0;
  std::vector<std::string> targets;
  std::vector<std::vector<std::int32_t>> effs;

  // The server writes empty lists as empty objects: every "{}" becomes "[]".
  static std::string EmptyObjectsAsLists(std::string_view text);

  // Top-level keys are matched exactly, the keys of `pet` (and of its `shield`) regardless of
  // case; unknown keys are ignored. None when the text is not a JSON object or a known key
  // holds a value of the wrong type or out of range; `error` then says why.
  static std::optional<CmdArgs> Parse(std::string_view json, std::string* error = nullptr);
};

}  // namespace common
