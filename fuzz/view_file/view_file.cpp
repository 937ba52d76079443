// Arbitrary bytes as a view file. Parsing gives null or a tree whose paths start at the root
// and name objects that exist (siblings may share a name: a path finds the first of them, so
// only each path's first step is checked), and building it under a canvas and destroying it
// ends cleanly (ASan watches).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/view/view_asset.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::ClearSinks();
  engine::Time::SetFixedStep(0.02f);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  for (bool lenient : {false, true}) {
    auto view = engine::ViewAsset::Parse("UI/fuzz", json, lenient);
    if (!view) continue;
    const auto paths = view->Paths();
    if (paths.empty() || !paths.front().empty()) __builtin_trap();
    for (const auto& path : paths) {
      if (!view->HasPath(path.substr(0, path.find('/')))) __builtin_trap();
    }
    if (lenient) continue;
    engine::GameObject* canvas = engine::GameObject::Create("ui");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* built = view->Build(canvas);
    if (built == nullptr || built->name() != view->root().name) __builtin_trap();
    engine::Engine::Shutdown();
  }
  return 0;
}
