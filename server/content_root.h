#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace pawarena::server {

// Maps a request path onto a file below one folder. Anything that would leave the folder
// (dot-dot segments, absolute parts, a symbolic link pointing outside) maps to nothing.
class ContentRoot {
 public:
  explicit ContentRoot(std::filesystem::path root);

  std::optional<std::filesystem::path> Resolve(std::string_view request_path) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace pawarena::server
