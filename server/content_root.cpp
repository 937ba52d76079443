/*
 * Maps a request path to a regular file under one folder, in two passes. Resolve first walks the
 * path as text and rebuilds it from plain segments, then lets the file system make it canonical
 * and compares it with root_. The constructor makes root_ canonical too, since the comparison
 * needs both sides in the same form.
 */
#include "server/content_root.h"

#include <algorithm>
#include <system_error>

namespace pawarena::server {

ContentRoot::ContentRoot(std::filesystem::path root) {
  std::error_code ec;
  root_ = std::filesystem::weakly_canonical(root, ec);
  if (ec) root_ = std::filesystem::absolute(root);
}

std::optional<std::filesystem::path> ContentRoot::Resolve(std::string_view request_path) const {
  if (request_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::filesystem::path relative;
  size_t start = 0;
  while (start <= request_path.size()) {
    size_t end = request_path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = request_path.size();
    std::string_view segment = request_path.substr(start, end - start);
    if (segment == "..") return std::nullopt;
    if (!segment.empty() && segment != ".") {
      if (segment.find(':') != std::string_view::npos) return std::nullopt;
      relative /= std::filesystem::path(std::string(segment));
    }
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::weakly_canonical(root_ / relative, ec);
  if (ec) return std::nullopt;
  // The canonical path must still lie below the root (a link may point elsewhere).
  auto [root_end, full_it] = std::mismatch(root_.begin(), root_.end(), full.begin(), full.end());
  // Whole components are compared, so the root /srv/a does not take in /srv/ab/x, though the text
  // begins alike.
  if (root_end != root_.end()) return std::nullopt;
  if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  return full;
}

}  // namespace pawarena::server
