#include <gtest/gtest.h>

#include "client/ui/ui_components.h"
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
  const std::map<std::string, std::vector<std::string>> views = {
      {"UI/ui_root", {"Camera", "Canvas", "Canvas/Fixed", "Canvas/Normal", "Canvas/Pop", "Canvas/Fore"}},
      {"UI/comm_alert", {"_txt_title", "_txt", "_bt_yes", "_bt_no", "_bt_ok"}},
      {"UI/comm_mask", {""}},
      {"UI/comm_toast", {"label"}},
      {"UI/game_loading", {"Slider"}},
      {"UI/notice_panel", {"bg/Scroll View/gonggao_1", "bg/btn_back"}},
      {"UI/privacy_panel",
       {"alert", "privacyroot", "alert/_bt_yes", "alert/_bt_no", "alert/_bt_yinsi", "privacyroot/btn_back"}},
  };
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
