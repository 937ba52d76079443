/*
 * Drives the start of the application scene. Awake copies the client settings into the request
 * options and the login data and initialises the managers; Start then chooses between an alert,
 * the consent page and an immediate download. The download runs as a routine whose callbacks fill
 * a shared result, and once it has ended OnDownloaded turns that result into one outcome: a
 * quitting alert, the notice or the login page. Start relies on the platform and the table result
 * that Awake leaves behind.
 */
#include "client/app/app_init.h"

#include <algorithm>

#include "client/app/boot_managers.h"
#include "client/app/client_settings.h"
#include "client/app/consent_store.h"
#include "client/app/server_config.h"
#include "client/content/ko_loader.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "client/net/protocol.h"
#include "client/pages/page_groups.h"
#include "client/session/data_manager.h"
#include "client/ui/msg_alert.h"
#include "client/ui/privacy_panel.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/routine/routines.h"

namespace app {

void AppInit::Awake() {
  const auto& settings = ClientSettings::Current();
  // A value already set on the component wins; the settings only fill an empty one.
  if (platForm.empty()) platForm = settings.platform;
  if (configUrl.empty()) configUrl = settings.serverConfigUrl;
  configRequest.connectTimeoutMs = settings.configConnectTimeoutMs;
  configRequest.totalTimeoutMs = settings.configTotalTimeoutMs;
  configRequest.stallTimeoutMs = settings.configTotalTimeoutMs;
  // A negative setting becomes 0 before the cast; -1 would otherwise turn into
  // 18446744073709551615 and lift the cap.
  configRequest.maxBodyBytes = static_cast<std::uint64_t>(std::max(0LL, settings.configMaxBytes));

  content::KoLoader::Instance()->isResources = !settings.loadFromBundles;
  foundation::Loom::Instance()->Init();
  tablesLoaded_ = BootManagers::InitTables();
  auto* data = session::DataManager::Instance();
  data->loginSettings.serverAddress = settings.serverHost;
  data->loginSettings.serverPort = settings.serverPort;
  data->loginSettings.loginTimeoutMs = settings.loginTimeoutMs;
  data->loginSettings.store = StoreSettingsOf(settings);
  data->Init();
  BootManagers::InitAudio();
  ui::UIManager::Instance()->Init();
  foundation::Timer::Instance()->Init();
  pages::ProvideAllPages();
  ui::UIPanleName::Init();
  net::Protocol::InitProtoMsg();
}

void AppInit::Start() {
  BootManagers::PlayMusic("denglu_BGM");
  // The key under which the configuration is searched: "pawstore" and version "1.0.0" give
  // "pawstore_1.0.0".
  key = platForm + "_" + engine::Application::version();
  if (!tablesLoaded_) {
    QuitAlert("配置表加载失败,退出游戏");
    return;
  }
  if (ConsentStore::HasConsent()) {
    Download();
    return;
  }
  auto* privacy = ui::UIManager::Instance()->OpenPage<ui::PrivacyPanel>(ui::UIPanleName::privacy_panel);
  if (!privacy) return;
  privacy->yesCallback = [this] {
    ConsentStore::StoreConsent();
    Download();
  };
}

void AppInit::Download() {
  // A second press on the consent button returns here while a request runs; OnDownloaded clears
  // the flag again.
  if (downloading_) return;
  downloading_ = true;
  engine::Routines::Start(DownloadRoutine(configUrl, configRequest), this);
}

// The parameters are taken by value so that the coroutine frame owns them across the co_await.
engine::Routine AppInit::DownloadRoutine(std::string url, content::HttpOptions options) {
  // The player sees that something is happening while the request runs.
  ui::UIManager::Instance()->OpenWaitPage();
  auto args = std::make_shared<content::ProgressEventArgsEx>();
  auto result = std::make_shared<ConfigDownload>();
  args->onComplete = [result](std::vector<std::uint8_t> body) {
    result->ok = true;
    result->status = 200;
    result->body.assign(body.begin(), body.end());
  };
  // The callback holds a plain pointer to args, which owns the callback; a shared pointer would
  // form a cycle and neither would be freed.
  args->onFailed = [result, record = args.get()](int code) {
    result->status = code;
    result->error = record->Error;
  };
  co_await content::HttpDownloader::DownloadFileAsync(url, args, options);
  // The mask goes away before OnDownloaded opens the next page or alert.
  ui::UIManager::Instance()->CloseWaitPage();
  OnDownloaded(*result);
}

void AppInit::OnDownloaded(const ConfigDownload& result) {
  downloading_ = false;
  BootDecision decision = DecideBoot(result, key, engine::Application::version());
  auto* manager = ui::UIManager::Instance();
  switch (decision.outcome) {
    case BootOutcome::DownloadFailed:
      engine::Log::Error("server configuration {}: {}", configUrl, decision.detail);
      engine::Log::Info("下载失败,退出游戏");
      QuitAlert("下载失败,退出游戏");
      break;
    case BootOutcome::BadDocument:
      engine::Log::Error("server configuration {} cannot be read: {}", configUrl, decision.detail);
      engine::Log::Info("下载失败,退出游戏");
      QuitAlert("下载失败,退出游戏");
      break;
    case BootOutcome::NoEntry:
      engine::Log::Info("未发现此版本,退出游戏");
      QuitAlert("未发现此版本,退出游戏");
      break;
    case BootOutcome::VersionMismatch:
      engine::Log::Info("版本号不匹配,退出游戏");
      ui::PlaySoundEffect("anniu_button");
      QuitAlert("版本号不匹配,退出游戏");
      break;
    case BootOutcome::Login:
      engine::Log::Info("boot: opening {}", ui::UIPanleName::game_login);
      manager->OpenPage(ui::UIPanleName::game_login);
      break;
    case BootOutcome::Notice:
      engine::Log::Info("显示公告");
      manager->OpenPage(ui::UIPanleName::notice, decision.notice);
      break;
  }
}

void AppInit::QuitAlert(const std::string& text) {
  ui::MsgAlert alert;
  alert.msgType = ui::AlertMsgType::TitleOK;
  alert.msg = text;
  // The quit service is looked up at the click, not when the alert is built; if none is set,
  // nothing is called.
  alert.callOK = [] {
    if (auto& quit = ui::UIServices::Get().quit) quit();
  };
  ui::UIManager::Instance()->OpenAlert(alert);
}

}  // namespace app
