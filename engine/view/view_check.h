#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// The widget paths that code asks of one view ("UI/game_login").
struct ViewPaths {
  std::string view;
  std::vector<std::string> paths;
};

// Reads lists of "VIEW PATH" lines, the path being the rest of the line, spaces included ('#'
// starts a comment); false with `error` set when a line is malformed.
bool ReadViewPathLists(const std::filesystem::path& file, std::vector<ViewPaths>& out, std::string& error);

// One line per problem, naming the view file and the missing path; empty when all is there.
std::vector<std::string> CheckViewPaths(const std::filesystem::path& resourcesRoot,
                                        const std::vector<ViewPaths>& required);

}  // namespace engine
