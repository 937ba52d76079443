/*
 * Takes the client from its command line to its exit status. Options and replay files are read
 * first, so a bad one ends the program before the data folder or a log is set up. Settings are
 * then merged, with the command line over the file over the defaults, and published before the
 * engine and the app services start. The first content is a replay, a requested scene or view, or
 * the game's own scene; after that the bot, the script or the engine's loop drives the frames
 * between Platform::Start and Platform::Stop.
 */
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "client/app/app_options.h"
#include "client/app/app_scene.h"
#include "client/app/app_services.h"
#include "client/app/client_settings.h"
#include "client/app/engine_start.h"
#include "client/app/replay_boot.h"
#include "client/content/ko_asset_helper.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "engine/backend/platform.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "sdk/store/store_login_screen.h"
#include "sdk/store/store_sdk.h"

namespace {

// Set in the signal handler and polled by the Input hook once the engine runs frames.
std::atomic<bool> g_stopRequested{false};

// Handed to RunBot alone. The handler is installed in every run, so SIGUSR1 does not end a process
// without a bot, as its default action would.
std::atomic<bool> g_finishRequested{false};

void OnSignal(int) { g_stopRequested = true; }
void OnFinishSignal(int) { g_finishRequested = true; }

}  // namespace

int main(int argc, char** argv) {
  app::AppOptions options;
  // A returned status ends the program here with that value; an empty result means carry on.
  if (auto status = app::ParseAppOptions(argc, argv, options)) return *status;
  engine::Application::SetVersion(PAWARENA_VERSION);
  if (options.showVersion) {
    std::printf("%s\n", PAWARENA_VERSION);
    return 0;
  }

  // Read before any log is set up, hence the message on stderr.
  std::vector<battle::ReplayRecord> replays;
  if (!options.replay.empty()) {
    std::string error;
    auto records = app::ReplayBoot::Load(options.replay, &error);
    if (!records) {
      std::fprintf(stderr, "pawarena: --replay: %s\n", error.c_str());
      return 2;
    }
    replays = std::move(*records);
  }

  // Headless logging clears the sinks registered so far, so it precedes the file log.
  app::StartEngineLog(options);
  auto dataDir =
      options.dataDir.empty() ? engine::Application::DefaultDataPath() : std::filesystem::path(options.dataDir);
  // Without a usable data folder the run goes on, just without a log file.
  if (engine::Application::SetDataPath(dataDir)) engine::Application::StartFileLog();

  const std::filesystem::path settingsFile = options.settingsFile.empty()
                                                 ? std::filesystem::path(PAWARENA_CLIENT_SETTINGS)
                                                 : std::filesystem::path(options.settingsFile);
  std::string error;
  auto settings = app::LoadClientSettings(settingsFile, &error);
  if (!settings) {
    engine::Log::Error("client settings: {}; using the defaults", error);
    settings = app::ClientSettings{};
  }
  // An empty string or port 0 means the option was not given, and the value from the file or the
  // defaults stays.
  if (!options.server.empty()) settings->serverHost = options.server;
  if (options.port) settings->serverPort = options.port;
  if (!options.configUrl.empty()) settings->serverConfigUrl = options.configUrl;
  // The store address comes from its own option first, then from one derived from the --config
  // URL, and otherwise stays as the settings have it.
  if (!options.storeUrl.empty()) {
    settings->storeServerUrl = options.storeUrl;
  } else if (auto derived = app::StoreUrlBeside(options.configUrl)) {
    settings->storeServerUrl = *derived;
  }
  if (!options.account.empty()) settings->storeAccount = options.account;
  // Seed 7 logs in as "bot7". This also replaces an account from the settings file, so bots with
  // different seeds do not share one, and no login prompt is installed.
  if (options.bot && options.account.empty()) settings->storeAccount = fmt::format("bot{}", options.botSeed);
  if (!options.hotfixUrl.empty()) settings->hotfixBaseUrl = options.hotfixUrl;
  if (options.bundles) settings->loadFromBundles = true;
  // Passed by value: later changes to the local `settings` would not reach the current ones.
  app::ClientSettings::SetCurrent(*settings);
  content::KoAssetHelper::hotfix_url = settings->hotfixBaseUrl;
  content::KoAssetHelper::publisherKey = settings->contentPublicKey;
  // Without an account given, the store asks for one on its own screen.
  if (settings->storeAccount.empty()) store::StoreSdk::SetLoginPrompt(std::make_shared<store::StoreLoginScreen>());

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // A bot ends its game first (the fleet's stop).
  std::signal(SIGUSR1, OnFinishSignal);
  // The handler itself only sets a flag, because engine calls are not async-signal-safe; the quit
  // happens here, inside a frame.
  engine::Engine::AddHook(engine::FramePhase::Input, [] {
    if (g_stopRequested) engine::Engine::Quit();
  });

  engine::Time::SetFixedStep(options.fixedDt);
  engine::Log::Info("pawarena {} started{}", PAWARENA_VERSION, options.headless ? " (headless)" : "");
  app::StartEngine(options, argv[0]);
  app::InstallAppServices();
  app::AppScene::RegisterComponents();
  if (!replays.empty()) {
    // With a script, the script decides when the run ends, not the last record.
    app::ReplayBoot::Start(std::move(replays), options.script.empty());
  } else if (app::LoadStartScene(options)) {
    // This branch does not go through AppScene::Load, so both singletons are initialised here.
    foundation::Loom::Instance()->Init();
    foundation::Timer::Instance()->Init();
  } else {
    app::AppScene::Load();
  }

  engine::PlatformOptions platform;
  platform.headless = options.headless;
  platform.width = options.windowWidth;
  platform.height = options.windowHeight;
  engine::Platform::Start(platform);
  // --bot takes precedence over --script, and options.frames counts only when neither is given.
  int status = options.bot              ? app::RunBot(options, &g_finishRequested)
               : options.script.empty() ? engine::Engine::Run(options.frames)
                                        : app::RunScript(options);
  engine::Platform::Stop();
  engine::Log::Info("pawarena stopped after {} frames", engine::Time::frameCount());
  // A failure of the script or bot is kept; the replay result replaces only a 0. The option is
  // tested because `replays` has been moved from.
  if (status == 0 && !options.replay.empty()) status = app::ReplayBoot::Status();
  // Every object first, then the static holders (the store's login screen among them), while the
  // engine they point into still exists: static destructors run in no order we control.
  engine::Engine::Shutdown();
  return status;
}
