#pragma once

#include <filesystem>
#include <string>

#include "engine/core/log.h"

namespace sdk::crash {

// Stand-in for the crash-report service: once its handler is enabled, an uncaught exception
// or a fatal signal writes a report (time, reason, stack trace, the last lines of the log)
// into the data folder under "crash/" and ends the process. Log lines at or above the
// report level are kept in "crash/reported.log", as a service would upload them.
class CrashReport {
 public:
  static void SetDebugMode(bool on);
  // `appId` is the service's application identifier: ten lowercase hexadecimal digits.
  static bool Init(const std::string& appId);
  static void EnableExceptionHandler();
  static void SetSceneTag(int tag);
  static void SetReportLevel(engine::LogLevel level);
  static void Log(engine::LogLevel level, const std::string& text);

  static bool isInitialised();
  static int sceneTag();
  static const std::filesystem::path& reportFolder();

  // Writes a report now and returns its path (empty on failure); the handlers use it too.
  static std::filesystem::path WriteReport(const std::string& reason);

  static constexpr int kLogLinesInReport = 50;
};

}  // namespace sdk::crash
