/*
 * Sets up the crash-report service in one pass when the component starts, with the application id
 * from the current client settings, then writes a line to each of the two logs.
 */
#include "client/app/upload_log.h"

#include "client/app/client_settings.h"
#include "engine/core/log.h"
#include "sdk/crash/crash_report.h"

namespace app {

void UploadLog::Start() {
  using sdk::crash::CrashReport;
  CrashReport::SetDebugMode(false);
  CrashReport::Init(ClientSettings::Current().crashAppId);
  CrashReport::EnableExceptionHandler();
  CrashReport::SetSceneTag(3450);
  CrashReport::SetReportLevel(engine::LogLevel::Error);
  CrashReport::Log(engine::LogLevel::Warning, "start-up done");
  engine::Log::Info("UploadLog: crash report started");
}

}  // namespace app
