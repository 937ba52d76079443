#pragma once

#include <cstdint>
#include <string>

namespace content {

// The archive of one content version as the signed manifest names it: its file name on the
// content server, its size and its SHA-256 digest, checked before the archive is opened.
struct ArchiveInfo {
  std::string name;
  std::int64_t size = 0;
  std::string sha256;

  bool operator==(const ArchiveInfo&) const = default;
};

}  // namespace content
