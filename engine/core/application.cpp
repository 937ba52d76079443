/*
 * Keeps process-wide settings in one static object that the static methods read and write.
 * SetDataPath has to succeed before StartFileLog, which builds its path from the stored folder and
 * returns false while that is empty.
 */
#include "engine/core/application.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>

#include "engine/core/file_log_sink.h"
#include "engine/core/log.h"

namespace engine {
namespace {

struct AppState {
  std::filesystem::path dataPath;
  std::string version = "0.0.0";
  std::filesystem::path streamingAssetsPath;
  std::shared_ptr<FileLogSink> fileLog;
  bool strictStart = false;
};

AppState& State() {
  static AppState state;
  return state;
}

}  // namespace

bool Application::SetDataPath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    Log::Error("data folder {} cannot be created: {}", path.string(), ec.message());
    return false;
  }
  // create_directories also succeeds for an existing folder that is read-only, so creating a file
  // is the real test. The inner scope closes the stream before the probe is removed. The path is
  // stored last, so a failure keeps the earlier one.
  auto probe = path / ".write-test";
  {
    std::ofstream out(probe);
    if (!out) {
      Log::Error("data folder {} is not writable", path.string());
      return false;
    }
  }
  std::filesystem::remove(probe, ec);
  State().dataPath = path;
  return true;
}

const std::filesystem::path& Application::dataPath() { return State().dataPath; }

bool Application::StartFileLog() {
  auto& s = State();
  if (s.dataPath.empty()) return false;
  auto sink = std::make_shared<FileLogSink>();
  auto file = s.dataPath / "log.txt";
  if (!sink->Open(file)) {
    Log::Error("log file {} cannot be opened; logging to the console only", file.string());
    return false;
  }
  // Reached only once the new file is open, so a failed open leaves an earlier sink attached.
  if (s.fileLog) Log::RemoveSink(s.fileLog);
  s.fileLog = sink;
  Log::AddSink(sink);
  return true;
}

// An empty variable counts as unset. With neither XDG_DATA_HOME nor HOME, the folder goes under
// the system's temporary directory. Nothing is created here.
std::filesystem::path Application::DefaultDataPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "pawarena";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local/share/pawarena";
  }
  return std::filesystem::temp_directory_path() / "pawarena";
}

const std::filesystem::path& Application::streamingAssetsPath() { return State().streamingAssetsPath; }
void Application::SetStreamingAssetsPath(std::filesystem::path path) { State().streamingAssetsPath = std::move(path); }

const std::string& Application::version() { return State().version; }
void Application::SetVersion(std::string version) { State().version = std::move(version); }

void Application::SetStrictStart(bool on) { State().strictStart = on; }
bool Application::strictStart() { return State().strictStart; }

}  // namespace engine
