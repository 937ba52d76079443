#pragma once

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/ui_manager.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_view_loader.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/rect_transform.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/ui_camera.h"
#include "engine/resources/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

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
    log = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log);
    engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
    auto& services = UIServices::Get();
    services.instantiate = &InstantiateView;
    InstantiateView("UI/ui_root", nullptr);
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    services.playEffect = [this](const std::string& clip) { sounds.push_back(clip); };
    services.quit = [this] { ++quits; };
    UIManager::Instance()->Init();
  }
  ~UIFixture() {
    engine::Log::RemoveSink(log);
  }

  std::shared_ptr<engine::MemoryLogSink> log;
  std::vector<std::string> sounds;
  int quits = 0;
};

// A click as the button delivers it.
inline void Click(engine::GameObject* button) {
  ASSERT_NE(button, nullptr);
  button->GetComponent<engine::Button>()->onClick().Invoke();
}

// A press and release at the middle of the object, through the event system as a finger would,
// one frame each.
inline void Tap(engine::GameObject* go) {
  ASSERT_NE(go, nullptr);
  engine::LayoutRebuilder::RebuildAll();
  const auto& t = go->transform();
  const auto centre = t.rect().center();
  const auto p = engine::UICamera::WorldToScreenPoint(t.TransformPoint({centre.x, centre.y, 0})).xy();
  engine::Input::PointerMove(p);
  engine::Input::PointerDown(p);
  engine::Engine::RunFrame();
  engine::Input::PointerUp(p);
  engine::Engine::RunFrame();
}

}  // namespace ui::testing
