/*
 * Collects the widget tables of the provided pages as text lines and writes them to a file. The
 * provider has to run before the collection, because the lines come from the registry that it
 * fills.
 */
#include "client/ui/widget_paths.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "client/ui/ui_base.h"
#include "client/ui/ui_panle_name.h"

namespace ui {

std::vector<std::string> ProvidedWidgetPaths() {
  std::vector<std::string> lines;
  for (const auto& [key, factory] : UIPanleName::Provisions()) {
    auto page = factory();
    if (!page) continue;
    // Each page is a temporary made by its factory, so the line is built as a string of its own.
    for (const auto& widget : page->Widgets()) lines.push_back(page->uiPath + " " + widget.path);
  }
  return lines;
}

int WriteWidgetPaths(int argc, char** argv, const std::function<void()>& provide,
                     const std::vector<std::string>& extra) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argc > 0 ? argv[0] : "widget-paths");
    return 2;
  }
  provide();
  std::ofstream out(argv[1], std::ios::trunc);
  out << "# Written by " << std::filesystem::path(argv[0]).filename().string() << " from the pages' widget tables.\n";
  for (const auto& line : ProvidedWidgetPaths()) out << line << '\n';
  for (const auto& line : extra) out << line << '\n';
  out.close();
  // Checked after the close so that a failed open, write or final flush all return 1; wrong usage
  // returns 2.
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace ui
