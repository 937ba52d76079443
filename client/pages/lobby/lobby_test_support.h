#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "client/content/ko_loader.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/pages/page_groups.h"
#include "client/session/data_manager.h"
#include "client/session/login_impl.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "engine/core/time.h"
#include "engine/resources/resources.h"

namespace lobby::testing {

// Every page registered on the real views of the build's resource store, on 0.1 s frames.
// No login object, so nothing connects unless the test does.
inline void RegisterPagesOnRealViews() {
  engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
  engine::Time::SetFixedStep(0.1f);
  ui::UIServices::Get().instantiate = [](const std::string& path, engine::GameObject* parent) {
    return content::KoLoader::Instance()->Instantiate(path, parent);
  };
  session::DataManager::Instance();
  net::Protocol::InitProtoMsg();
  foundation::Timer::Instance();
  pages::ProvideAllPages();
  ui::UIPanleName::Init();
  session::LoginImpl::SetCurrent(nullptr);
}

// Connects the game's stream to a loopback server on `port`; the connection's result code (0 when
// connected, -1 when nothing answered within 10 s).
inline int ConnectToLoopback(int port) {
  int result = -1;
  net::ZoNetwork::Instance()->Connect("127.0.0.1", port, [&](int code) { result = code; });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (result == -1 && std::chrono::steady_clock::now() < end) {
    foundation::Loom::Drain();
    std::this_thread::yield();
  }
  return result;
}

}  // namespace lobby::testing
