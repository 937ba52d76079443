#include "engine/driver/script_driver.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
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
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "engine/render/screen_capture.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_camera.h"
#include "engine/view/view_dump.h"

namespace engine {
namespace {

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
  std::size_t first_ = 0;
  std::size_t bytes_ = 0;
  std::size_t dropped_ = 0;
  std::size_t maxLines_ = ScriptDriver::kLogTailLines;
  std::size_t maxBytes_ = ScriptDriver::kLogTailBytes;
};

std::shared_ptr<ErrorWatch>& Errors() {
  static std::shared_ptr<ErrorWatch> errors;
  return errors;
}

std::shared_ptr<LogTail>& Tail() {
  static std::shared_ptr<LogTail> tail;
  return tail;
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string TextOf(const GameObject* o, bool& found) {
  found = true;
  if (auto* t = o->GetComponent<Text>()) return t->text();
  if (auto* f = o->GetComponent<InputField>()) return f->text();
  if (auto* t = o->GetComponentInChildren<Text>(true)) return t->text();
  found = false;
  return {};
}

// Steps of a drag, so the pointer passes what lies between (enter and exit on the way).
constexpr int kDragSteps = 10;

}  // namespace

void ScriptDriver::SetPageResolver(PageResolver resolver) { Resolver() = std::move(resolver); }

void ScriptDriver::SetLogTailLimits(std::size_t lines, std::size_t bytes) {
  if (Tail()) Tail()->SetLimits(lines, bytes);
}

std::size_t ScriptDriver::KeptLogLines() { return Tail() ? Tail()->kept() : 0; }

void ScriptDriver::SetPageOpener(PageOpener opener) { Opener() = std::move(opener); }

ScriptDriver::ScriptDriver(std::FILE* out) : out_(out) {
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
  if (auto colon = path.find(':'); colon != std::string_view::npos) {
    if (!Resolver()) return nullptr;
    GameObject* page = Resolver()(path.substr(0, colon));
    if (!page) return nullptr;
    auto inner = path.substr(colon + 1);
    return inner.empty() ? page : page->Find(inner);
  }
  const auto slash = path.find('/');
  GameObject* root = GameObject::FindRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->Find(path.substr(slash + 1));
}

Vector2 ScriptDriver::ScreenCentre(const GameObject* o) {
  // Where the object is now, not where the last frame's layout left it.
  LayoutRebuilder::RebuildAll();
  const auto& t = o->transform();
  const Rect r = t.rect();
  const Vector3 world = t.TransformPoint({r.center().x, r.center().y, 0});
  return UICamera::WorldToScreenPoint(world).xy();
}

bool ScriptDriver::Frame() {
  using Clock = std::chrono::steady_clock;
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
    next += std::chrono::microseconds(16667);
    const auto now = Clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else {
      next = now;
    }
  }
  return true;
}

void ScriptDriver::RunFor(float seconds) {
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
  while (!done()) {
    if (Clock::now() >= end) return done();
    if (!Frame()) return false;
  }
  return true;
}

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
    if (c.kind == ScriptCommand::Kind::ExpectLogError) expectedErrors.push_back(c.text);
  }
  Errors()->Expect(std::move(expectedErrors));
  for (const auto& c : commands) {
    const int status = Execute(c);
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

// -1: go on with the next command; otherwise the exit status.
int ScriptDriver::Execute(const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  auto objectOrFail = [&](const std::string& path, GameObject*& o) {
    o = Resolve(path);
    if (!o || o->isDestroying()) return Fail(c, "an object at " + Quote(path), "none");
    if (!o->activeInHierarchy()) return Fail(c, Quote(path) + " active", "inactive");
    return -1;
  };
  switch (c.kind) {
    case K::Wait: {
      RunFor(c.seconds);
      return -1;
    }
    case K::WaitFor: {
      const bool ok = WaitUntil(
          [&] {
            GameObject* o = Resolve(c.path);
            return o && !o->isDestroying() && o->activeInHierarchy();
          },
          c.seconds);
      if (quit_) return 0;
      if (!ok) {
        GameObject* o = Resolve(c.path);
        return Fail(c, Quote(c.path) + " active within " + std::to_string(c.seconds) + " s",
                    o ? "inactive" : "no such object");
      }
      return -1;
    }
    case K::WaitLog: {
      std::size_t hit = 0;
      const bool ok = WaitUntil([&] { return (hit = Tail()->Find(logSeen_, c.text)) != 0; }, c.seconds);
      if (quit_) return 0;
      if (!ok)
        return Fail(c, "a log line with " + Quote(c.text) + " within " + std::to_string(c.seconds) + " s", "none");
      logSeen_ = hit;
      Tail()->ForgetBefore(hit);
      droppedNoted_ = false;
      return -1;
    }
    case K::Click:
    case K::Hover:
    case K::Type: {
      GameObject* o = nullptr;
      if (int s = objectOrFail(c.path, o); s >= 0) return s;
      const Vector2 p = ScreenCentre(o);
      if (c.kind == K::Hover) {
        Input::PointerMove(p);
        Frame();
        return -1;
      }
      Input::PointerMove(p);
      Input::PointerDown(p);
      Frame();
      Input::PointerUp(p);
      Frame();
      if (c.kind == K::Type) {
        Input::TypeText(c.text);
        Frame();
      }
      return -1;
    }
    case K::ClickAt: {
      const Vector2 p{c.x, c.y};
      Input::PointerMove(p);
      Input::PointerDown(p);
      Frame();
      Input::PointerUp(p);
      Frame();
      return -1;
    }
    case K::DragHold:
    case K::Drag: {
      GameObject* from = nullptr;
      GameObject* to = nullptr;
      if (int s = objectOrFail(c.path, from); s >= 0) return s;
      if (int s = objectOrFail(c.path2, to); s >= 0) return s;
      const Vector2 a = ScreenCentre(from), b = ScreenCentre(to);
      Input::PointerMove(a);
      Input::PointerDown(a);
      Frame();
      for (int i = 1; i <= kDragSteps; ++i) {
        Input::PointerMove(Vector2::Lerp(a, b, static_cast<float>(i) / kDragSteps));
        Frame();
      }
      if (c.kind == K::DragHold) return -1;
      Input::PointerUp(b);
      Frame();
      return -1;
    }
    case K::Release:
      Input::PointerUp(Input::mousePosition());
      Frame();
      return -1;
    case K::Dump: {
      LayoutRebuilder::RebuildAll();
      std::string json;
      if (c.path.empty()) {
        json = "[";
        bool first = true;
        for (auto* roots : {&Engine::sceneRoots(), &Engine::persistentRoots()}) {
          for (const auto& root : *roots) {
            json += first ? "\n" : ",\n";
            json += DumpObject(root.get());
            first = false;
          }
        }
        json += "\n]";
      } else {
        GameObject* o = Resolve(c.path);
        if (!o) return Fail(c, "an object at " + Quote(c.path), "none");
        json = DumpObject(o);
      }
      std::fprintf(out_, "%s\n", json.c_str());
      std::fflush(out_);
      return -1;
    }
    case K::Shot: {
      // Drawn afresh: a renderer that paints on demand must not reach into objects that the
      // end of the last frame (a scene load) destroyed.
      Graphics::RenderFrame();
      auto png = ScreenCapture::CaptureScreenPng();
      std::ofstream file(c.text, std::ios::binary);
      if (png.empty() ||
          !file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        return Fail(c, "a PNG written to " + Quote(c.text),
                    png.empty() ? "no frame to capture" : "the file cannot be written");
      }
      return -1;
    }
    case K::ExpectText: {
      GameObject* o = Resolve(c.path);
      if (!o) return Fail(c, "text " + Quote(c.text) + " at " + Quote(c.path), "no such object");
      bool hasText = false;
      const std::string found = TextOf(o, hasText);
      if (!hasText) return Fail(c, "text " + Quote(c.text), "an object without text");
      if (found != c.text) return Fail(c, "text " + Quote(c.text), "text " + Quote(found));
      return -1;
    }
    case K::ExpectActive: {
      GameObject* o = Resolve(c.path);
      if (!o || o->isDestroying()) return Fail(c, Quote(c.path) + " active", "no such object");
      if (!o->activeInHierarchy()) return Fail(c, Quote(c.path) + " active", "inactive");
      return -1;
    }
    case K::ExpectInactive: {
      // An object that is not there is not active either (a released page).
      GameObject* o = Resolve(c.path);
      if (o && !o->isDestroying() && o->activeInHierarchy()) return Fail(c, Quote(c.path) + " inactive", "active");
      return -1;
    }
    case K::WaitFile: {
      // The game stands still meanwhile: no frame runs, so its clocks and timers wait for
      // whatever outside the program the file stands for (a test restarting a server).
      using Clock = std::chrono::steady_clock;
      const auto end = Clock::now() + std::chrono::duration<float>(c.seconds);
      std::error_code ec;
      while (!std::filesystem::exists(c.text, ec)) {
        if (Clock::now() >= end) {
          return Fail(c, "the file " + Quote(c.text) + " within " + std::to_string(c.seconds) + " s", "none");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return -1;
    }
    case K::ExpectLogError:
      return -1;  // read before the script starts
    case K::Open:
      if (!Opener() || !Opener()(c.path)) return Fail(c, "a page " + Quote(c.path) + " opened", "no such page");
      // The page's view is built and shown within this frame.
      if (!Frame()) return 0;
      return -1;
    case K::Quit:
      Engine::Quit();
      Frame();
      quit_ = true;
      return 0;
  }
  return -1;
}

}  // namespace engine
