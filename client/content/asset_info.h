#pragma once

#include <string>

namespace content {

// Where a loadable asset lives: its name inside its bundle. `location` is the content
// build's note, never read here.
struct AssetInfo {
  std::string location;
  std::string asset;
  std::string bundle;

  bool operator==(const AssetInfo&) const = default;
};

}  // namespace content
