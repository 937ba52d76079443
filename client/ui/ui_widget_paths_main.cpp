// The widget paths of this layer's own pages and of the UI root, for the build's view check.
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/widget_paths.h"

int main(int argc, char** argv) {
  std::vector<std::string> root;
  for (const auto& path : ui::UIManager::RootPaths())
    root.push_back(std::string(ui::UIManager::kRootView) + " " + path);
  const auto provide = [] { ui::UIPanleName::ProvideOwnPages(); };
  return ui::WriteWidgetPaths(argc, argv, provide, root);
}
