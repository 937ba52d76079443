/*
 * Turns a build index into a live scene: the scene file is read into views, the current roots are
 * destroyed, the new ones are built and the listeners are told. LoadSceneNow does this on the
 * spot, while LoadScene and LoadSceneAsync queue a request that a hook serves after the frame.
 * Everything shares one state object without a lock, so calls belong on one thread.
 */
#include "engine/scene/scene_manager.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "engine/resources/resources.h"
#include "engine/resources/text_asset.h"
#include "engine/view/view_asset.h"

namespace engine {
namespace {

// The operation is null for LoadScene, whose caller gets nothing to wait on.
struct PendingLoad {
  int index;
  std::shared_ptr<AsyncOperation> operation;
};

struct State {
  std::vector<std::string> scenes;
  SceneManager::Scene active;
  std::vector<PendingLoad> pending;
  std::vector<std::function<void(const SceneManager::Scene&)>> listeners;
  // Can outlive its hook, so Schedule asks the engine whether the hook still exists instead of
  // testing for 0.
  Engine::HookId hook = 0;
};

// Built on first use, so static initialisers in other files can call in safely in any order.
State& S() {
  static State s;
  return s;
}

// The scene's roots as views; null with an error line when the file is missing or broken.
bool ReadScene(int index, std::string& name, std::vector<std::shared_ptr<ViewAsset>>& roots) {
  auto& s = S();
  const std::string& path = s.scenes[static_cast<std::size_t>(index)];
  auto file = Resources::Load<TextAsset>(path);
  if (!file) {
    Log::Error("scene {} ({}) is missing", index, path);
    return false;
  }
  // The flags make a parse error come back as a discarded value instead of an exception, and let
  // the file contain comments.
  auto doc = nlohmann::json::parse(file->text(), nullptr, false, true);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("roots") || !doc["roots"].is_array()) {
    Log::Error("scene {}: not a scene file (an object with \"roots\")", path);
    return false;
  }
  name = doc.value("name", path);
  // A bad root is skipped and the others are kept, so the result can be true with fewer roots than
  // the file lists, even none.
  for (auto& root : doc["roots"]) {
    if (root.is_object() && root.contains("view")) {
      if (!root["view"].is_string()) {
        Log::Error("scene {}: \"view\" expects a store path", path);
        continue;
      }
      auto view = Resources::Load<ViewAsset>(root["view"].get<std::string>());
      if (!view) {
        Log::Error("scene {}: the view {} is missing", path, root["view"].get<std::string>());
        continue;
      }
      roots.push_back(std::move(view));
    } else if (auto view = ViewAsset::Parse(path, root.dump())) {
      roots.push_back(std::move(view));
    }
  }
  return true;
}

bool LoadNow(int index) {
  auto& s = S();
  if (index < 0 || index >= static_cast<int>(s.scenes.size())) {
    Log::Error("no scene with build index {} ({} in the build)", index, s.scenes.size());
    return false;
  }
  std::string name;
  std::vector<std::shared_ptr<ViewAsset>> roots;
  // All reading comes before the destruction below, so a missing or broken scene file leaves the
  // current scene standing.
  if (!ReadScene(index, name, roots)) return false;
  Engine::DestroySceneRoots();
  for (auto& view : roots) view->Build(nullptr);
  s.active = {name, index};
  Log::Info("scene {} loaded", name);
  // Iterates over a copy because a listener may add another one, which could reallocate the
  // vector. One added here is first told of the next load.
  auto listeners = s.listeners;
  for (auto& l : listeners) l(s.active);
  return true;
}

void RunPending() {
  // The queue is taken out first, so a load requested by a listener during LoadNow lands in the
  // fresh queue and waits for the next run.
  auto pending = std::move(S().pending);
  S().pending.clear();
  // Several loads in one frame: the last one wins, every request completes.
  if (!pending.empty()) LoadNow(pending.back().index);
  // Completion comes after the load and regardless of its result: done means the request was dealt
  // with. With 0 and 1 queued, only 1 is loaded but both operations complete.
  for (auto& p : pending) {
    if (p.operation) p.operation->Complete();
  }
}

// The index is not checked here; LoadNow checks it against the scene list as it stands when the
// hook runs.
void Schedule(int index, std::shared_ptr<AsyncOperation> op) {
  auto& s = S();
  s.pending.push_back({index, std::move(op)});
  if (!Engine::HasHook(s.hook)) s.hook = Engine::AddHook(FramePhase::AfterFrame, RunPending);
}

}  // namespace

void SceneManager::SetBuildScenes(std::vector<std::string> paths) { S().scenes = std::move(paths); }

bool SceneManager::LoadBuildSettings(const std::string& path) {
  auto file = Resources::Load<TextAsset>(path);
  if (!file) return false;
  auto doc = nlohmann::json::parse(file->text(), nullptr, false, true);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    Log::Error("{}: expected {{\"scenes\": [...]}}", path);
    return false;
  }
  std::vector<std::string> scenes;
  for (auto& s : doc["scenes"]) {
    // Entries that are not strings take no index: ["a", 5, "b"] gives b index 1.
    if (s.is_string()) scenes.push_back(s.get<std::string>());
  }
  SetBuildScenes(std::move(scenes));
  return true;
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(S().scenes.size()); }
int SceneManager::BuildIndexOf(std::string_view pathOrName) {
  const auto& scenes = S().scenes;
  // Without this, an empty name would match a path ending in a slash, whose file part is empty.
  if (pathOrName.empty()) return -1;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const std::string_view path = scenes[i];
    const auto slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The first match wins, so of two scenes with the same file name the later one is found only
    // by its full path.
    if (path == pathOrName || file == pathOrName) return static_cast<int>(i);
  }
  return -1;
}

SceneManager::Scene SceneManager::activeScene() { return S().active; }

void SceneManager::LoadScene(int buildIndex) { Schedule(buildIndex, nullptr); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  Schedule(buildIndex, op);
  return op;
}

// Leaves the queue alone: a load queued earlier still runs after the frame and replaces this
// scene.
bool SceneManager::LoadSceneNow(int buildIndex) { return LoadNow(buildIndex); }

void SceneManager::AddSceneLoadedListener(std::function<void(const Scene&)> listener) {
  S().listeners.push_back(std::move(listener));
}

void SceneManager::Reset() { S() = State{}; }

namespace {
// The build's scene list is the process's setting, read once at start; the rest belongs to a run.
const ResetOnShutdown resetScenes{"engine.SceneManager", [] {
                                    // The list is moved out and put back because assigning a new
                                    // State clears everything, the listeners and the hook id
                                    // included. Reset, by contrast, drops the list too.
                                    auto scenes = std::move(S().scenes);
                                    S() = State{};
                                    S().scenes = std::move(scenes);
                                  }};
}  // namespace

}  // namespace engine
