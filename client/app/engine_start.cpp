#include "client/app/engine_start.h"

#include <filesystem>
#include <memory>

#include "engine/core/console_log_sink.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/driver/sample_actions.h"
#include "engine/driver/script_driver.h"
#include "engine/input/event_system.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/view/view_asset.h"

namespace app {
namespace {

std::filesystem::path ResourcesFolder(const AppOptions& options, const char* argv0) {
  if (!options.resources.empty()) return options.resources;
  std::error_code ec;
  if (std::filesystem::is_directory(PAWARENA_RESOURCES_DIR, ec)) return PAWARENA_RESOURCES_DIR;
  // An installed build keeps the store beside the program.
  return std::filesystem::path(argv0).parent_path() / "Resources";
}

}  // namespace

void StartEngine(const AppOptions& options, const char* argv0) {
  if (options.headless) {
    // Every log line on standard output, so a person or a test can follow the run.
    engine::Log::ClearSinks();
    engine::Log::AddSink(std::make_shared<engine::ConsoleLogSink>(stdout));
  }
  engine::Resources::SetRoot(ResourcesFolder(options, argv0));
  engine::SampleActions::Register();
  engine::SceneManager::LoadBuildSettings();

  if (options.scene >= 0) {
    engine::SceneManager::LoadSceneNow(options.scene);
  } else if (!options.view.empty()) {
    if (auto view = engine::Resources::Load<engine::ViewAsset>(options.view)) {
      engine::GameObject* root = view->Build(nullptr);
      if (!root->GetComponent<engine::Canvas>()) {
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        root->SetParent(canvas);
      }
    } else {
      engine::Log::Error("view {} is missing from {}", options.view, engine::Resources::root().string());
    }
  }
  if (!engine::EventSystem::current()) {
    engine::GameObject* events = engine::GameObject::Create("EventSystem");
    events->AddComponent<engine::EventSystem>();
    events->DontDestroyOnLoad();
  }
}

int RunScript(const AppOptions& options) {
  const int status = engine::ScriptDriver().RunFile(options.script);
  if (!engine::Engine::hasQuit()) {
    engine::Engine::Quit();
    engine::Engine::RunFrame();
  }
  return status;
}

}  // namespace app
