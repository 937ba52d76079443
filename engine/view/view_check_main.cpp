// pawarena-viewcheck RESOURCES_DIR LIST... : fails when a view lacks a path that a list names.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/view/view_check.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pawarena-viewcheck RESOURCES_DIR LIST...\n");
    return 2;
  }
  std::vector<engine::ViewPaths> required;
  for (int i = 2; i < argc; ++i) {
    std::string error;
    if (!engine::ReadViewPathLists(argv[i], required, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  auto problems = engine::CheckViewPaths(argv[1], required);
  for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}
