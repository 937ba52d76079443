/*
 * Checks that view files contain the object paths named in text lists. ReadViewPathLists groups
 * the lines by view, and may be called repeatedly with the same vector to merge several lists.
 * CheckViewPaths then parses each grouped view and looks up its paths with HasPath, collecting
 * problems instead of stopping at the first.
 */
#include "engine/view/view_check.h"

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/view/view_asset.h"

namespace engine {

bool ReadViewPathLists(const std::filesystem::path& file, std::vector<ViewPaths>& out, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot be read";
    return false;
  }
  std::map<std::string, std::size_t> index;
  // Entries from earlier calls are indexed first, so a view named in two lists keeps a single
  // entry.
  for (std::size_t i = 0; i < out.size(); ++i) index[out[i].view] = i;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string view, path;
    if (!(words >> view)) continue;
    std::getline(words >> std::ws, path);
    while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back()))) path.pop_back();
    if (path.empty()) {
      error = file.string() + ":" + std::to_string(number) + ": expected \"VIEW PATH\"";
      return false;
    }
    // out.size() is the slot the push_back below fills; for a known view emplace keeps the old
    // index.
    auto [it, added] = index.emplace(view, out.size());
    if (added) out.push_back({view, {}});
    out[it->second].paths.push_back(path);
  }
  return true;
}

std::vector<std::string> CheckViewPaths(const std::filesystem::path& root, const std::vector<ViewPaths>& required) {
  std::vector<std::string> problems;
  for (const auto& r : required) {
    const auto file = root / (r.view + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      problems.push_back(file.string() + ": the view is missing");
      continue;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Lenient, so component types need not be registered here.
    auto view = ViewAsset::Parse(r.view, text.str(), true);
    if (!view) {
      problems.push_back(file.string() + ": the view does not parse");
      continue;
    }
    for (const auto& path : r.paths) {
      if (!view->HasPath(path)) problems.push_back(file.string() + ": missing widget path \"" + path + "\"");
    }
  }
  return problems;
}

}  // namespace engine
