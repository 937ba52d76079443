#pragma once

#include <gtest/gtest.h>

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
#include "engine/core/rect_transform.h"
#include "engine/input/event_system.h"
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
    engine::Engine::Shutdown();
    log = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log);
    auto* root = engine::GameObject::Create("UIMain");
    engine::GameObject::Create("Camera", root);
    auto* canvas = engine::GameObject::Create("Canvas", root);
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    for (const char* layer : {"Fixed", "Normal", "Pop", "Fore"}) {
      auto& rect = engine::GameObject::Create(layer, canvas)->transform();
      rect.SetAnchorMin({0, 0});
      rect.SetAnchorMax({1, 1});
      rect.SetOffsetMin({0, 0});
      rect.SetOffsetMax({0, 0});
    }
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

// A click as the button delivers it.
inline void Click(engine::GameObject* button) {
  ASSERT_NE(button, nullptr);
  button->GetComponent<engine::Button>()->onClick().Invoke();
}

// The widget paths of the common views, built by hand: texts, and buttons with a label.
inline engine::GameObject* BuildView(const std::string& path, engine::GameObject* parent) {
  static const std::map<std::string, std::vector<std::string>> views = {
      {"UI/comm_alert", {"_txt_title", "_txt", "_bt_yes/label", "_bt_no/label", "_bt_ok/label"}},
      {"UI/comm_mask", {}},
      {"UI/game_loading", {"Slider"}},
      {"UI/notice_panel", {"bg/Scroll View/gonggao_1", "bg/btn_back/label"}},
      {"UI/privacy_panel", {"alert/_bt_yes/label", "alert/_bt_no/label", "alert/_bt_yinsi/label",
                            "privacyroot/btn_back/label"}},
      {"UI/game_login", {}},
  };
  auto it = views.find(path);
  if (it == views.end()) return nullptr;
  auto* view = engine::GameObject::Create(path, parent);
  view->AddComponent<engine::Image>();
  for (const auto& widget : it->second) {
    engine::GameObject* at = view;
    std::size_t start = 0;
    while (true) {
      std::size_t slash = widget.find('/', start);
      std::string name = widget.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      engine::GameObject* next = at->Find(name);
      if (!next) {
        next = engine::GameObject::Create(name, at);
        if (name.rfind("_bt_", 0) == 0 || name.rfind("btn_", 0) == 0) {
          next->AddComponent<engine::Image>();
          next->AddComponent<engine::Button>();
        } else if (name == "Slider") {
          next->AddComponent<engine::Slider>();
        } else if (slash == std::string::npos) {
          next->AddComponent<engine::Text>();
        }
      }
      at = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  if (path == "UI/privacy_panel") view->Find("privacyroot")->SetActive(false);
  return view;
}

}  // namespace ui::testing
