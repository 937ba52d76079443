#include "engine/driver/script_driver.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/driver/error_watch.h"
#include "engine/driver/script_commands.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

// Empty until the UI layer installs one; until then every "KEY:PATH" resolves to null. As a
// function-local static it exists from its first use, whichever source file asks first.
ScriptDriver::PageResolver& Resolver() {
  static ScriptDriver::PageResolver resolver;
  return resolver;
}

ScriptDriver::PageOpener& Opener() {
  static ScriptDriver::PageOpener opener;
  return opener;
}

// The log lines a wait-log can still match: those after its last match, at most `maxLines` and
// `maxBytes` of them, the oldest dropped first. Lines are numbered from the driver's start.
class LogTail : public LogSink {
 public:
  void Write(const LogLine& line) override {
    std::lock_guard lock(mutex_);
    if (maxLines_ == 0) return;  // off: nothing kept, nothing dropped unread
    bytes_ += line.text.size();
    lines_.push_back(line.text);
    while (!lines_.empty() && (lines_.size() > maxLines_ || bytes_ > maxBytes_)) DropOldest();
  }
  // The number just past the first line at or after `from` that contains `text`, or 0.
  std::size_t Find(std::size_t from, std::string_view text) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = std::max(from, first_); i < first_ + lines_.size(); ++i) {
      if (lines_[i - first_].find(text) != std::string::npos) return i + 1;
    }
    return 0;
  }
  // Lines before `until` are past the last match: no wait-log can see them again.
  void ForgetBefore(std::size_t until) {
    std::lock_guard lock(mutex_);
    while (!lines_.empty() && first_ < until) {
      bytes_ -= lines_.front().size();
      lines_.pop_front();
      ++first_;
    }
  }
  // Lines dropped unread since the last call.
  std::size_t TakeDropped() {
    std::lock_guard lock(mutex_);
    return std::exchange(dropped_, 0);
  }
  void SetLimits(std::size_t maxLines, std::size_t maxBytes) {
    std::lock_guard lock(mutex_);
    maxLines_ = maxLines;
    maxBytes_ = maxBytes;
    // The caller chose the new limits: what they leave out is not reported as dropped unread.
    while (!lines_.empty() && (lines_.size() > maxLines_ || bytes_ > maxBytes_)) DropOldest(false);
  }
  std::size_t kept() {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }

 private:
  void DropOldest(bool unread = true) {
    bytes_ -= lines_.front().size();
    lines_.pop_front();
    ++first_;
    dropped_ += unread;
  }

  std::mutex mutex_;
  std::deque<std::string> lines_;
  // The number of lines_.front(); the next line written gets first_ + lines_.size(). Each
  // pop_front must advance it by one, or the positions that drivers hold would point at other
  // lines.
  std::size_t first_ = 0;
  std::size_t bytes_ = 0;
  std::size_t dropped_ = 0;
  std::size_t maxLines_ = ScriptDriver::kLogTailLines;
  std::size_t maxBytes_ = ScriptDriver::kLogTailBytes;
};

// Null until the first driver is built, then reused by later ones, so the log gets this sink once.
std::shared_ptr<ErrorWatch>& Errors() {
  static std::shared_ptr<ErrorWatch> errors;
  return errors;
}

std::shared_ptr<LogTail>& Tail() {
  static std::shared_ptr<LogTail> tail;
  return tail;
}

}  // namespace

void ScriptDriver::SetPageResolver(PageResolver resolver) { Resolver() = std::move(resolver); }

void ScriptDriver::SetLogTailLimits(std::size_t lines, std::size_t bytes) {
  if (Tail()) Tail()->SetLimits(lines, bytes);
}

std::size_t ScriptDriver::KeptLogLines() { return Tail() ? Tail()->kept() : 0; }

void ScriptDriver::SetPageOpener(PageOpener opener) { Opener() = std::move(opener); }

ScriptDriver::ScriptDriver(std::FILE* out) : out_(out) {
  // Lines logged before the first driver was built are not in the tail. A later driver starts at
  // position 0 and can match whatever is still held, but lines forgotten by one driver's match are
  // gone for all.
  if (!Tail()) {
    Tail() = std::make_shared<LogTail>();
    Log::AddSink(Tail());
  }
  if (!Errors()) {
    Errors() = std::make_shared<ErrorWatch>();
    Log::AddSink(Errors());
  }
}

GameObject* ScriptDriver::Resolve(std::string_view path) {
  // The first colon decides: "game.sample:_bt_ok" asks the resolver for "game.sample" and looks
  // for "_bt_ok" below it. With nothing after the colon, the page itself is the answer.
  if (auto colon = path.find(':'); colon != std::string_view::npos) {
    if (!Resolver()) return nullptr;
    GameObject* page = Resolver()(path.substr(0, colon));
    if (!page) return nullptr;
    auto inner = path.substr(colon + 1);
    return inner.empty() ? page : page->Find(inner);
  }
  const auto slash = path.find('/');
  // "engine_sample/_bt_ok" looks up the root "engine_sample", then "_bt_ok" in it. Without a
  // slash, substr takes the whole path and the root is returned.
  GameObject* root = GameObject::FindRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->Find(path.substr(slash + 1));
}

Vector2 ScriptDriver::ScreenCentre(const GameObject* o) {
  // Where the object is now, not where the last frame's layout left it.
  LayoutRebuilder::RebuildAll();
  const auto& t = o->transform();
  // The rectangle is in the object's own space, so its centre goes through the transform to the
  // world and then through the UI camera to a window pixel.
  const Rect r = t.rect();
  const Vector3 world = t.TransformPoint({r.center().x, r.center().y, 0});
  return UICamera::WorldToScreenPoint(world).xy();
}

bool ScriptDriver::Frame() {
  using Clock = std::chrono::steady_clock;
  // Static, so the pacing runs on from one driver to the next.
  static Clock::time_point next = Clock::now();
  if (quit_ || Engine::hasQuit()) return false;
  if (!Engine::RunFrame()) {
    quit_ = true;
    return false;
  }
  // One note per stretch between matches: once the tail is full every frame drops a line, and a
  // note each time would double the log of a long run.
  if (const std::size_t dropped = Tail()->TakeDropped(); dropped && !droppedNoted_) {
    Log::Warning("script driver: {} log lines dropped unread; wait-log sees only the latest ones", dropped);
    droppedNoted_ = true;
  }
  if (Time::fixedStep() <= 0) {
    // Sleeping until a moving deadline, not for a fixed time, keeps small errors from adding up: a
    // frame that took 10 ms sleeps about 6.7 ms.
    next += std::chrono::microseconds(16667);
    const auto now = Clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else {
      // After a slow frame the schedule restarts from now; otherwise the following frames would
      // run without a pause to catch up.
      next = now;
    }
  }
  return true;
}

void ScriptDriver::RunFor(float seconds) {
  // The clock is read again after each frame. A length of 0 runs no frame, and a wait may
  // overshoot by part of a frame.
  const float end = Time::realtimeSinceStartup() + seconds;
  while (Time::realtimeSinceStartup() < end) {
    if (!Frame()) return;
  }
}

bool ScriptDriver::WaitUntil(const std::function<bool()>& done, float timeout) {
  // Real seconds: what is awaited (a server, another process) keeps the wall clock's pace,
  // however fast the frames of a fixed step run.
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<float>(timeout);
  // The condition is tested before the first frame, so one that already holds costs no frame, even
  // with a time-out of 0.
  while (!done()) {
    if (Clock::now() >= end) return done();
    // False stands for an ended engine as well as for a time-out, so callers look at quit_ before
    // they report a failure.
    if (!Frame()) return false;
  }
  return true;
}

// Returns 1 so that a command can end with `return Fail(...)`. The flush puts the message out at
// once, even if the program dies soon after.
int ScriptDriver::Fail(const ScriptCommand& c, const std::string& expected, const std::string& found) {
  std::fprintf(out_, "script line %d failed: %s\n  expected: %s\n  found:    %s\n", c.line, c.source.c_str(),
               expected.c_str(), found.c_str());
  std::fflush(out_);
  return 1;
}

int ScriptDriver::RunText(std::string_view script) {
  std::vector<ScriptCommand> commands;
  if (auto error = ParseScript(script, commands)) {
    std::fprintf(out_, "script line %d does not parse: %s\n", error->line, error->message.c_str());
    std::fflush(out_);
    return 2;
  }
  std::vector<std::string> expectedErrors;
  for (const auto& c : commands) {
    if (c.entry->declaresLogError) expectedErrors.push_back(c.text);
  }
  Errors()->Expect(std::move(expectedErrors));
  for (const auto& c : commands) {
    const int status = c.entry->run(*this, c);
    if (status >= 0) return status == 0 ? CheckErrors() : status;
    if (quit_) return CheckErrors();
  }
  return CheckErrors();
}

int ScriptDriver::CheckErrors() {
  if (!errorCheck_) return 0;
  const std::size_t count = Errors()->unexpectedCount();
  if (count == 0) return 0;
  std::fprintf(out_, "script failed: %zu error line(s) that no expect-log-error declares:\n", count);
  for (const auto& line : Errors()->firstUnexpected()) std::fprintf(out_, "  %s\n", line.c_str());
  std::fflush(out_);
  return 1;
}

int ScriptDriver::RunFile(const std::string& file) {
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    // Binary mode hands the parser the bytes as they are, with no translation of line ends.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(out_, "script %s cannot be read\n", file.c_str());
      return 2;
    }
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  return RunText(text);
}

bool ScriptDriver::WaitLog(std::string_view text, float timeout) {
  std::size_t hit = 0;
  if (!WaitUntil([&] { return (hit = Tail()->Find(logSeen_, text)) != 0; }, timeout)) return false;
  logSeen_ = hit;
  Tail()->ForgetBefore(hit);
  droppedNoted_ = false;
  return true;
}

void ScriptDriver::Print(const std::string& text) {
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void ScriptDriver::Quit() {
  Engine::Quit();
  Frame();
  quit_ = true;
}

bool ScriptDriver::OpenPage(std::string_view key) { return Opener() && Opener()(key); }

}  // namespace engine
