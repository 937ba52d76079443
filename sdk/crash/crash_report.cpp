#include "sdk/crash/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <ctime>
#include <deque>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>

#include "engine/core/application.h"

namespace sdk::crash {
namespace {

// Keeps the last lines for the report. The handlers only try the lock: a crash inside a
// log write must not deadlock the report.
class RingSink : public engine::LogSink {
 public:
  void Write(const engine::LogLine& line) override {
    std::lock_guard guard(lock_);
    if (lines_.size() == CrashReport::kLogLinesInReport) lines_.pop_front();
    lines_.push_back(std::string("[") + std::string(engine::ToString(line.level)) + "] " + line.text);
    if (line.level >= reportLevel_ && !reportedPath_.empty()) {
      std::ofstream out(reportedPath_, std::ios::app);
      out << lines_.back() << '\n';
    }
  }
  std::string Tail() {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard) return "(log busy)\n";
    std::string out;
    for (const auto& line : lines_) out += line + '\n';
    return out;
  }
  void Configure(engine::LogLevel level, std::filesystem::path reported) {
    std::lock_guard guard(lock_);
    reportLevel_ = level;
    reportedPath_ = std::move(reported);
  }

 private:
  std::mutex lock_;
  std::deque<std::string> lines_;
  engine::LogLevel reportLevel_ = engine::LogLevel::Error;
  std::filesystem::path reportedPath_;
};

struct State {
  bool debug = true;
  bool initialised = false;
  std::string appId;
  int sceneTag = 0;
  engine::LogLevel reportLevel = engine::LogLevel::Error;
  std::filesystem::path folder;
  std::shared_ptr<RingSink> sink;
  bool handlerEnabled = false;
};

State& S() {
  static State state;
  return state;
}

bool IsAppId(const std::string& id) {
  if (id.size() != 10) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnFatalSignal(int sig) {
  CrashReport::WriteReport(std::string("fatal signal ") + SignalName(sig));
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnTerminate() {
  std::string reason = "uncaught exception";
  if (auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      reason += std::string(": ") + e.what();
    } catch (...) {
      reason += " of an unknown type";
    }
  } else {
    reason = "std::terminate without an exception";
  }
  CrashReport::WriteReport(reason);
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

void CrashReport::SetDebugMode(bool on) { S().debug = on; }

bool CrashReport::Init(const std::string& appId) {
  auto& s = S();
  if (!IsAppId(appId)) {
    engine::Log::Error("crash report: the application id is not ten lowercase hexadecimal digits");
    return false;
  }
  s.appId = appId;
  s.folder = engine::Application::dataPath().empty() ? std::filesystem::path()
                                                      : engine::Application::dataPath() / "crash";
  if (!s.folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    if (ec) {
      engine::Log::Error("crash report: {} cannot be created: {}", s.folder.string(), ec.message());
      s.folder.clear();
    }
  }
  if (!s.sink) {
    s.sink = std::make_shared<RingSink>();
    engine::Log::AddSink(s.sink);
  }
  s.sink->Configure(s.reportLevel, s.folder.empty() ? std::filesystem::path() : s.folder / "reported.log");
  s.initialised = true;
  if (s.debug) engine::Log::Info("crash report: initialised, reports in {}", s.folder.string());
  return true;
}

void CrashReport::EnableExceptionHandler() {
  auto& s = S();
  if (s.handlerEnabled) return;
  s.handlerEnabled = true;
  std::set_terminate(&OnTerminate);
  // An own stack, so a stack overflow can still be reported.
  static std::array<char, 64 * 1024> altStack;
  stack_t ss{};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  sigaltstack(&ss, nullptr);
  for (int sig : kFatalSignals) {
    struct sigaction action {};
    action.sa_handler = &OnFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

void CrashReport::SetSceneTag(int tag) { S().sceneTag = tag; }

void CrashReport::SetReportLevel(engine::LogLevel level) {
  auto& s = S();
  s.reportLevel = level;
  if (s.sink) s.sink->Configure(level, s.folder.empty() ? std::filesystem::path() : s.folder / "reported.log");
}

void CrashReport::Log(engine::LogLevel level, const std::string& text) {
  engine::Log::Write(level, {}, "crash report: " + text);
}

bool CrashReport::isInitialised() { return S().initialised; }
int CrashReport::sceneTag() { return S().sceneTag; }
const std::filesystem::path& CrashReport::reportFolder() { return S().folder; }

std::filesystem::path CrashReport::WriteReport(const std::string& reason) {
  auto& s = S();
  if (s.folder.empty()) return {};
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  char iso[32];
  std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &utc);
  auto path = s.folder / (std::string("crash-") + stamp + "-" + std::to_string(::getpid()) + ".txt");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return {};
  WriteAll(fd, std::string("time: ") + iso + "\napp: " + s.appId + "\nversion: " + engine::Application::version() +
                   "\nscene: " + std::to_string(s.sceneTag) + "\nreason: " + reason + "\n\nstack:\n");
  void* frames[64];
  int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, fd);
  WriteAll(fd, "\nlog:\n" + (s.sink ? s.sink->Tail() : std::string()));
  ::close(fd);
  return path;
}

}  // namespace sdk::crash
