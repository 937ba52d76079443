#pragma once

#include <cstdint>
#include <string>

namespace content {

// One bundle of a content version: its file name, size and digest (compared, never checked).
struct BundleFileInfo {
  std::string name;
  std::int64_t size = 0;
  std::string md5;

  bool operator==(const BundleFileInfo&) const = default;
};

}  // namespace content
