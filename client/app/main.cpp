#include <atomic>
#include <csignal>
#include <cstdio>

#include "client/app/app_options.h"
#include "client/app/engine_start.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "engine/backend/platform.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace {

std::atomic<bool> g_stopRequested{false};

void OnSignal(int) { g_stopRequested = true; }

}  // namespace

int main(int argc, char** argv) {
  app::AppOptions options;
  if (auto status = app::ParseAppOptions(argc, argv, options)) return *status;
  engine::Application::SetVersion(PAWARENA_VERSION);
  if (options.showVersion) {
    std::printf("%s\n", PAWARENA_VERSION);
    return 0;
  }

  engine::PlatformOptions platform;
  platform.headless = options.headless;
  engine::Platform::Start(platform);
  app::StartEngine(options, argv[0]);

  auto dataDir = options.dataDir.empty() ? engine::Application::DefaultDataPath()
                                         : std::filesystem::path(options.dataDir);
  if (engine::Application::SetDataPath(dataDir)) engine::Application::StartFileLog();

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  engine::Engine::AddHook(engine::FramePhase::Input, [] {
    if (g_stopRequested) engine::Engine::Quit();
  });

  engine::Time::SetFixedStep(options.fixedDt);
  foundation::Loom::Instance()->Init();
  foundation::Timer::Instance()->Init();
  engine::Log::Info("pawarena {} started{}", PAWARENA_VERSION, options.headless ? " (headless)" : "");

  int status = options.script.empty() ? engine::Engine::Run(options.frames) : app::RunScript(options);
  engine::Platform::Stop();
  engine::Log::Info("pawarena stopped after {} frames", engine::Time::frameCount());
  return status;
}
