/*
 * Turns the command line's choices into a running engine: it settles the content folders, fills
 * the first scene and drives the frames of a scripted or bot run. StartEngine goes before
 * LoadStartScene, which looks scenes up in the build list and views in the resource root set
 * there. RunScript and RunBot both end in QuitAfter, so the engine has been told to quit by the
 * time their status reaches the caller.
 */
#include "client/app/engine_start.h"

#include <charconv>
#include <filesystem>
#include <memory>

#include "client/bot/bot_player.h"
#include "engine/core/application.h"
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
  // The error_code overload does not throw: a path that cannot be examined counts as no folder,
  // and the one beside the program is used.
  std::error_code ec;
  if (std::filesystem::is_directory(PAWARENA_RESOURCES_DIR, ec)) return PAWARENA_RESOURCES_DIR;
  // An installed build keeps the store beside the program.
  return std::filesystem::path(argv0).parent_path() / "Resources";
}

std::filesystem::path StreamingFolder(const AppOptions& options, const char* argv0) {
  if (!options.streaming.empty()) return options.streaming;
  std::error_code ec;
  if (std::filesystem::is_directory(PAWARENA_STREAMING_DIR, ec)) return PAWARENA_STREAMING_DIR;
  return std::filesystem::path(argv0).parent_path() / "StreamingAssets";
}

}  // namespace

void StartEngineLog(const AppOptions& options) {
  if (!options.headless) return;
  // Every log line on standard output, so a person or a test can follow the run.
  engine::Log::ClearSinks();
  engine::Log::AddSink(std::make_shared<engine::ConsoleLogSink>(stdout));
}

void StartEngine(const AppOptions& options, const char* argv0) {
  engine::Resources::SetRoot(ResourcesFolder(options, argv0));
  engine::Application::SetStreamingAssetsPath(StreamingFolder(options, argv0));
  engine::SampleActions::Register();
  engine::SceneManager::LoadBuildSettings();
}

int SceneIndexOf(const std::string& scene) {
  int index = -1;
  const char* end = scene.data() + scene.size();
  // Only text that is a number to its last character counts as an index. "3" is index 3 in a build
  // of four or more scenes, and "-1" is out of range; "3d" stops early and is looked up as a name.
  if (auto [rest, error] = std::from_chars(scene.data(), end, index); error == std::errc() && rest == end) {
    return index >= 0 && index < engine::SceneManager::sceneCountInBuildSettings() ? index : -1;
  }
  return engine::SceneManager::BuildIndexOf(scene);
}

bool LoadStartScene(const AppOptions& options) {
  if (options.scene.empty() && options.view.empty()) return false;
  // --scene wins when both are given. A scene or view that cannot be found is logged and the
  // result is still true, so the caller does not fall back to the game's own scene.
  if (!options.scene.empty()) {
    const int index = SceneIndexOf(options.scene);
    if (index < 0) {
      engine::Log::Error("no scene {} in the build ({} scenes)", options.scene,
                         engine::SceneManager::sceneCountInBuildSettings());
    } else {
      engine::SceneManager::LoadSceneNow(index);
    }
  } else {
    if (auto view = engine::Resources::Load<engine::ViewAsset>(options.view)) {
      engine::GameObject* root = view->Build(nullptr);
      // A view whose root carries no canvas is put under a new one.
      if (!root->GetComponent<engine::Canvas>()) {
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        root->SetParent(canvas);
      }
    } else {
      engine::Log::Error("view {} is missing from {}", options.view, engine::Resources::root().string());
    }
  }
  // A loaded scene may have brought its own event system; one made here survives later scene
  // loads.
  if (!engine::EventSystem::current()) {
    engine::GameObject* events = engine::GameObject::Create("EventSystem");
    events->AddComponent<engine::EventSystem>();
    events->DontDestroyOnLoad();
  }
  return true;
}

namespace {

int QuitAfter(int status) {
  // A script or bot can end without quitting the engine; the extra frame lets the loop act on the
  // request before the caller goes on.
  if (!engine::Engine::hasQuit()) {
    engine::Engine::Quit();
    engine::Engine::RunFrame();
  }
  return status;
}

}  // namespace

int RunScript(const AppOptions& options) { return QuitAfter(engine::ScriptDriver().RunFile(options.script)); }

// `finish` is handed on as a pointer, so it has to outlive the run, and a change made during the
// run can still be seen.
int RunBot(const AppOptions& options, const std::atomic<bool>* finish) {
  bot::BotOptions bot;
  bot.seed = options.botSeed;
  bot.games = options.botGames;
  bot.giveUpRound = options.botGiveUp;
  bot.shots = options.botShots;
  bot.finish = finish;
  bot.figuresFile = options.botFigures;
  return QuitAfter(bot::BotPlayer(bot).Run());
}

}  // namespace app
