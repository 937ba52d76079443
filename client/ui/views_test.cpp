#include <gtest/gtest.h>

#include "client/ui/ui_components.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_test_support.h"
#include "engine/resources/resources.h"
#include "engine/view/view_asset.h"

namespace ui {
namespace {

// The shipped views: each parses with every component known and holds the paths the code uses.
TEST(Views, EveryShippedViewLoadsCleanlyWithItsWidgetPaths) {
  engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
  RegisterUIComponents();
  auto log = std::make_shared<engine::MemoryLogSink>();
  engine::Log::AddSink(log);
  // The pages' own widget tables, the UI root's parts and the toast's label.
  std::map<std::string, std::vector<std::string>> views = {
      {UIManager::kRootView, UIManager::RootPaths()},
      {"UI/comm_mask", {""}},
      {"UI/comm_toast", {"label"}},
  };
  UIPanleName::ProvideOwnPages();
  for (const auto& [key, factory] : UIPanleName::Provisions()) {
    auto page = factory();
    auto& paths = views[page->uiPath];
    for (const auto& widget : page->Widgets()) paths.emplace_back(widget.path);
  }
  for (const char* path : {"UI/comm_alert", "UI/game_loading", "UI/notice_panel", "UI/privacy_panel"}) {
    EXPECT_FALSE(views[path].empty()) << path;
  }
  for (const auto& [path, widgets] : views) {
    SCOPED_TRACE(path);
    auto view = engine::Resources::Load<engine::ViewAsset>(path);
    ASSERT_NE(view, nullptr);
    for (const auto& widget : widgets) EXPECT_TRUE(view->HasPath(widget)) << widget;
    auto* built = view->Build();
    ASSERT_NE(built, nullptr);
    engine::GameObject::Destroy(built);
  }
  for (const auto& line : log->Lines()) EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
  engine::Log::RemoveSink(log);
  engine::Engine::Shutdown();
}

}  // namespace
}  // namespace ui
