#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/ui_manager.h"
#include "client/ui/ui_services.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"

namespace ui::testing {

// A page that counts what the manager does to it.
class ProbePage : public UIBase {
 public:
  ProbePage(std::string path, UIType type) {
    uiPath = std::move(path);
    uiType = type;
  }
  void Init() override { ++inits; }
  void OnShow() override { ++shows; }
  void OnHide() override { ++hides; }
  void Refresh(const std::any& data) override {
    ++refreshes;
    lastData = data;
  }
  void InitEvent() override { ++initEvents; }
  void Update(float dt) override { updated += dt; }

  int inits = 0, shows = 0, hides = 0, refreshes = 0, initEvents = 0;
  float updated = 0;
  std::any lastData;
};


// The UI root as the boot finds it, a log that the test reads and the services pointed at a
// recorder. Views are made by the test's own factory.
class UIFixture {
 public:
  UIFixture() {
    engine::Engine::Shutdown();
    log = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log);
    auto* root = engine::GameObject::Create("UIMain");
    engine::GameObject::Create("Camera", root);
    auto* canvas = engine::GameObject::Create("Canvas", root);
    for (const char* layer : {"Fixed", "Normal", "Pop", "Fore"}) engine::GameObject::Create(layer, canvas);
    auto& services = UIServices::Get();
    services.playEffect = [this](const std::string& clip) { sounds.push_back(clip); };
    services.quit = [this] { ++quits; };
    UIManager::Instance()->Init();
  }
  ~UIFixture() {
    UIServices::Get() = {};
    engine::Engine::Shutdown();
    engine::Log::RemoveSink(log);
  }

  std::shared_ptr<engine::MemoryLogSink> log;
  std::vector<std::string> sounds;
  int quits = 0;
};

}  // namespace ui::testing
