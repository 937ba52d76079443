/*
 * Writes a plain-text report for a fatal signal, a std::terminate or a direct call, with all three
 * ending in WriteReportFile. What a report needs lies in one process-wide State, reached through
 * S(). Init fills in the folder, the texts and the log sink, so until it has succeeded no report
 * is written. EnableExceptionHandler is a separate step that routes signals and terminate here.
 * RingSink listens to the engine log in the meantime and holds the lines that end the report.
 */
#include "sdk/crash/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>

#include "engine/core/application.h"
#include "engine/core/private_file.h"
#include "engine/core/reset_registry.h"

namespace sdk::crash {
namespace {

// write() may take fewer bytes than it was given, so the loop goes on from `done`. An error or a
// zero return ends it, and the caller is not told.
void WriteAll(int fd, const char* text, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, text + done, size - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

// A text built in a fixed buffer, for what a signal handler writes: no allocation, cut at the end.
template <std::size_t N>
class FixedText {
 public:
  // Copies at most N - 1 characters in total and drops the rest, so the terminator always has a
  // place: a FixedText<32> holds 31.
  FixedText& operator<<(const char* text) {
    while (*text && size_ + 1 < N) data_[size_++] = *text++;
    data_[size_] = '\0';
    return *this;
  }
  FixedText& operator<<(long long value) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negated as unsigned, because the lowest long long has no positive counterpart and a signed
    // negation would overflow.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    // Digits come out lowest first and are copied back in reverse below. The do-while lets 0 give
    // one digit.
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    if (negative) *this << "-";
    while (n > 0 && size_ + 1 < N) data_[size_++] = digits[--n];
    data_[size_] = '\0';
    return *this;
  }
  // At least two digits, as in a date.
  FixedText& TwoDigits(long long value) {
    // 7 becomes "07", 12 stays "12".
    if (value < 10) *this << "0";
    return *this << value;
  }
  const char* c_str() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char data_[N] = {};
  std::size_t size_ = 0;
};

// The UTC calendar date and time of a moment, by arithmetic only (gmtime may lock).
struct UtcTime {
  long long year, month, day, hour, minute, second;
};

// Day 0 (1970-01-01), traced: days becomes 719468, era 4, dayOfEra 135080, yearOfEra 369,
// dayOfYear 306, shifted 10, hence day 1, month 1, and year 369 + 1600 + 1 = 1970.
UtcTime ToUtc(std::time_t now) {
  long long days = now / 86400, rest = now % 86400;
  // Division truncates toward zero, so a moment before 1970 leaves a negative rest: -1 becomes day
  // -1 with rest 86399, which is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to the civil date, counting eras of 400 years from 0000-03-01.
  days += 719468;
  // The 146096 taken off a negative count turns truncation into rounding down, so day -1 falls in
  // era -1, not 0.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  // Takes the leap days out first, so that a division by 365 lands on the right year even on the
  // last day of a leap year.
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, which puts the leap day at the end of the year; five months from
  // March have 153 days. Values 10 and 11 are January and February, which belong to the next
  // calendar year.
  const long long shifted = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const long long month = shifted < 10 ? shifted + 3 : shifted - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day, rest / 3600, rest / 60 % 60, rest % 60};
}

// The date and the time of day with the given separators, as in "2026-12-25T01:05:46".
template <std::size_t N>
FixedText<N>& AppendTime(FixedText<N>& text, const UtcTime& t, const char* dateSeparator, const char* dateTimeSeparator,
                         const char* timeSeparator) {
  text << t.year << dateSeparator;
  text.TwoDigits(t.month) << dateSeparator;
  text.TwoDigits(t.day) << dateTimeSeparator;
  text.TwoDigits(t.hour) << timeSeparator;
  text.TwoDigits(t.minute) << timeSeparator;
  return text.TwoDigits(t.second);
}

// Keeps the last lines for the report. The handlers only try the lock: a crash inside a
// log write must not deadlock the report.
class RingSink : public engine::LogSink {
 public:
  void Write(const engine::LogLine& line) override {
    std::lock_guard guard(lock_);
    // The oldest line goes before the new one is added, so the deque stays within
    // kLogLinesInReport.
    if (lines_.size() == CrashReport::kLogLinesInReport) lines_.pop_front();
    lines_.push_back(std::string("[") + std::string(engine::ToString(line.level)) + "] " + line.text);
    if (line.level >= reportLevel_ && !reportedPath_.empty()) {
      if (!engine::EnsurePrivateFile(reportedPath_)) return;
      // Opened and closed for each line, so a kept line has left the stream's buffer before a
      // later crash can lose it.
      std::ofstream out(reportedPath_, std::ios::app);
      out << lines_.back() << '\n';
    }
  }
  // Writes straight to the file, allocating nothing: a fatal signal may come from inside malloc.
  void WriteTail(int fd) {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard) {
      WriteText(fd, "(log busy)\n");
      return;
    }
    for (const auto& line : lines_) {
      WriteAll(fd, line.data(), line.size());
      WriteText(fd, "\n");
    }
  }
  // Takes the same lock as Write, so a line logged meanwhile sees a level and path that belong
  // together. An empty path turns the reported file off; the ring goes on filling.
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

// The level and the scene tag may be set before Init: they wait here, and Init hands the level to
// the sink. An empty folder means that no report can be written.
struct State {
  bool debug = true;
  bool initialised = false;
  std::string appId;
  int sceneTag = 0;
  engine::LogLevel reportLevel = engine::LogLevel::Error;
  std::filesystem::path folder;
  std::shared_ptr<RingSink> sink;
  bool handlerEnabled = false;
  // What a report needs, copied where a signal handler can read it without allocating.
  FixedText<4096> folderText;
  FixedText<32> appIdText;
  FixedText<64> versionText;
};

// Built on the first call. EnableExceptionHandler makes that call before it installs anything, so
// a handler finds the record already there.
State& S() {
  static State state;
  return state;
}

// "0a1b2c3d4e" passes; "0A1B2C3D4E" is refused at its first capital.
bool IsAppId(const std::string& id) {
  if (id.size() != 10) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

// Installing and resetting both walk this list, so a signal added here is also put back on
// shutdown.
constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Back to the state of a fresh process: no sink in the log, the default handlers.
const engine::ResetOnShutdown resetCrashReport{"sdk.CrashReport", [] {
                                                 auto& s = S();
                                                 // The log is asked to drop the sink while the
                                                 // pointer is still known; the assignment at the end
                                                 // clears it.
                                                 if (s.sink) engine::Log::RemoveSink(s.sink);
                                                 if (s.handlerEnabled) {
                                                   std::set_terminate(nullptr);
                                                   for (int sig : kFatalSignals) std::signal(sig, SIG_DFL);
                                                 }
                                                 s = State{};
                                               }};

// Allocates nothing: the signal may have come from inside the allocator.
// Returns the length of the report's path (0: none written), copied to `pathOut` when given.
std::size_t WriteReportFile(const char* reason, const char* reasonDetail, char* pathOut = nullptr,
                            std::size_t pathSize = 0) {
  auto& s = S();
  // Empty until Init succeeds with a usable data folder.
  if (s.folderText.size() == 0) return 0;
  const std::time_t now = std::time(nullptr);
  const UtcTime t = ToUtc(now);
  // Room for the longest folder text, 4095 characters, plus the file name.
  FixedText<4200> path;
  path << s.folderText.c_str() << "/crash-";
  // Gives a name such as "crash-20261225-010546-4321.txt", the last number being the process id. A
  // second report by the same process within that second replaces the first.
  AppendTime(path, t, "", "-", "") << "-" << static_cast<long long>(::getpid()) << ".txt";
  // O_NOFOLLOW refuses a link in the report's place, and O_CLOEXEC keeps the descriptor out of
  // programs started meanwhile. The umask can narrow the mode given here, so fchmod sets it again.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  ::fchmod(fd, 0600);
  FixedText<512> head;
  head << "time: ";
  AppendTime(head, t, "-", "T", ":") << "Z\napp: " << s.appIdText.c_str() << "\nversion: " << s.versionText.c_str()
                                     << "\nscene: " << static_cast<long long>(s.sceneTag) << "\nreason: ";
  WriteAll(fd, head.c_str(), head.size());
  // The reason goes straight to the file, as its length has no bound that `head` could hold. It
  // comes in two parts so that the signal handler need not join strings.
  WriteText(fd, reason);
  WriteText(fd, reasonDetail);
  WriteText(fd, "\n\nstack:\n");
  void* frames[64];
  const int count = backtrace(frames, 64);
  // Writes the symbol lines to the descriptor itself; backtrace_symbols would return them in
  // allocated memory.
  backtrace_symbols_fd(frames, count, fd);
  WriteText(fd, "\nlog:\n");
  if (s.sink) s.sink->WriteTail(fd);
  ::close(fd);
  if (pathOut && pathSize > 0) {
    // Cuts the copy to fit, while the returned length is that of the whole path.
    const std::size_t length = std::min(path.size(), pathSize - 1);
    std::memcpy(pathOut, path.c_str(), length);
    pathOut[length] = '\0';
  }
  return path.size();
}

// After the report the signal is raised again with its default action, so the process still ends
// by that signal and its parent sees the true cause.
void OnFatalSignal(int sig) {
  WriteReportFile("fatal signal ", SignalName(sig));
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnTerminate() {
  std::string reason = "uncaught exception";
  // Rethrowing is the way to reach the exception's type and text. The pointer is null when
  // std::terminate was called with no exception being handled.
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
  // Otherwise abort would enter OnFatalSignal, whose report could replace this one and lose the
  // exception's text.
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

// Governs just the message at the end of Init, so it has to be called before that.
void CrashReport::SetDebugMode(bool on) { S().debug = on; }

// May be called again: the folder and texts are renewed and the sink is kept. A refused id leaves
// the earlier state as it was.
bool CrashReport::Init(const std::string& appId) {
  auto& s = S();
  if (!IsAppId(appId)) {
    engine::Log::Error("crash report: the application id is not ten lowercase hexadecimal digits");
    return false;
  }
  s.appId = appId;
  s.folder =
      engine::Application::dataPath().empty() ? std::filesystem::path() : engine::Application::dataPath() / "crash";
  if (!s.folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    if (ec) {
      engine::Log::Error("crash report: {} cannot be created: {}", s.folder.string(), ec.message());
      // Init still succeeds without a folder: the ring collects lines, but nothing reaches the
      // disk.
      s.folder.clear();
    }
  }
  // Adding a sink on every call would put each log line into the reports more than once.
  if (!s.sink) {
    s.sink = std::make_shared<RingSink>();
    engine::Log::AddSink(s.sink);
  }
  s.sink->Configure(s.reportLevel, s.folder.empty() ? std::filesystem::path() : s.folder / "reported.log");
  // FixedText appends, so each text is emptied before it is filled again.
  s.folderText = {};
  s.folderText << s.folder.c_str();
  s.appIdText = {};
  s.appIdText << s.appId.c_str();
  s.versionText = {};
  s.versionText << engine::Application::version().c_str();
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
  // sigaltstack applies to the calling thread alone, so this covers the thread that enables the
  // handler.
  stack_t ss{};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  sigaltstack(&ss, nullptr);
  // backtrace loads its unwinder on first use, which allocates: do that now, not in a handler.
  void* frame[1];
  backtrace(frame, 1);
  for (int sig : kFatalSignals) {
    struct sigaction action {};
    action.sa_handler = &OnFatalSignal;
    // SA_RESETHAND drops the handler on entry, so the same fault inside the report ends the
    // process and does not start another report.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

void CrashReport::SetSceneTag(int tag) { S().sceneTag = tag; }

// Configure replaces level and path together, so the path is worked out again as in Init.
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

// Unlike the handlers, this returns and the process goes on.
std::filesystem::path CrashReport::WriteReport(const std::string& reason) {
  char path[4200];
  if (WriteReportFile(reason.c_str(), "", path, sizeof path) == 0) return {};
  return path;
}

}  // namespace sdk::crash
