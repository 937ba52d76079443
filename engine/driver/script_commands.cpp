/*
 * Holds the script's command set: a table ties each name to its argument kinds, its doc text and
 * the function that runs it, and the parser, the usage message and the Markdown table are all
 * driven by it. A run function looks up its objects by path, feeds pointer or text input, and lets
 * the driver run frames so that the game can react. It returns kNext to go on, or an exit status
 * that ends the script; failures go through the driver's Fail, which prints what was expected and
 * found and gives 1. Object pointers are looked up afresh by each command, since frames in between
 * may destroy objects.
 */
#include "engine/driver/script_commands.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/driver/script_driver.h"
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "engine/render/screen_capture.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/text.h"
#include "engine/view/view_dump.h"

namespace engine {
namespace {

using A = ScriptArg;
// RunText stops at any status of 0 or more, so this value has to be negative.
constexpr int kNext = ScriptDriver::kNext;
// Steps of a drag, so the pointer passes what lies between (enter and exit on the way).
constexpr int kDragSteps = 10;

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The order matters for an input field: its own text is read before that of a Text below it.
// `found` tells an object with empty text from one that has no text at all.
std::string TextOf(const GameObject* o, bool& found) {
  found = true;
  if (auto* t = o->GetComponent<Text>()) return t->text();
  if (auto* f = o->GetComponent<InputField>()) return f->text();
  if (auto* t = o->GetComponentInChildren<Text>(true)) return t->text();
  found = false;
  return {};
}

// The object at `path`, shown; else null with the failure in `status`.
GameObject* Shown(ScriptDriver& d, const ScriptCommand& c, const std::string& path, int& status) {
  // `status` is written only on failure, so callers set it to kNext first and can return it either
  // way. An object being destroyed can still be found by its path, but counts as absent.
  GameObject* o = ScriptDriver::Resolve(path);
  if (!o || o->isDestroying()) {
    status = d.Fail(c, "an object at " + Quote(path), "none");
    return nullptr;
  }
  if (!o->activeInHierarchy()) {
    status = d.Fail(c, Quote(path) + " active", "inactive");
    return nullptr;
  }
  return o;
}

// Press and release get a frame each, so the game sees the pointer down for one whole frame before
// it goes up.
void Press(ScriptDriver& d, Vector2 p) {
  Input::PointerMove(p);
  Input::PointerDown(p);
  d.Frame();
  Input::PointerUp(p);
  d.Frame();
}

int Wait(ScriptDriver& d, const ScriptCommand& c) {
  // RunFor measures on the engine's unscaled clock, so with a fixed step of 0.02 a `wait 1` runs
  // about 50 frames, however little real time they take. `wait 0` runs none.
  d.RunFor(c.seconds);
  return kNext;
}

int WaitFor(ScriptDriver& d, const ScriptCommand& c) {
  const bool ok = d.WaitUntil(
      [&] {
        // Looked up again at every check, because the frames in between may create, replace or
        // destroy the object. The first check comes before any frame, so an object already active
        // costs no time.
        GameObject* o = ScriptDriver::Resolve(c.path);
        return o && !o->isDestroying() && o->activeInHierarchy();
      },
      c.seconds);
  // A wait cut short by quitting is not a failed expectation: 0 ends the script, and RunText still
  // checks the log for undeclared errors.
  if (d.quitting()) return 0;
  if (ok) return kNext;
  GameObject* o = ScriptDriver::Resolve(c.path);
  return d.Fail(c, Quote(c.path) + " active within " + std::to_string(c.seconds) + " s",
                o ? "inactive" : "no such object");
}

int WaitLog(ScriptDriver& d, const ScriptCommand& c) {
  // A match moves the driver's read position past the matched line, so two `wait-log ready` in a
  // row need two such lines. A line logged before this command but after the last match counts at
  // once.
  const bool ok = d.WaitLog(c.text, c.seconds);
  if (d.quitting()) return 0;
  if (ok) return kNext;
  return d.Fail(c, "a log line with " + Quote(c.text) + " within " + std::to_string(c.seconds) + " s", "none");
}

int Click(ScriptDriver& d, const ScriptCommand& c) {
  int status = kNext;
  // The press goes to a point, not to the object; the centre is computed after a layout rebuild,
  // so it holds for objects moved since the last frame.
  if (GameObject* o = Shown(d, c, c.path, status)) Press(d, ScriptDriver::ScreenCentre(o));
  return status;
}

int ClickAt(ScriptDriver& d, const ScriptCommand& c) {
  Press(d, {c.x, c.y});
  return kNext;
}

// Presses on the first object and moves to the second; `release` ends it there.
int DragTo(ScriptDriver& d, const ScriptCommand& c, bool release) {
  int status = kNext;
  GameObject* from = Shown(d, c, c.path, status);
  if (!from) return status;
  // Both ends are checked before the pointer goes down, so a missing target does not leave a press
  // behind.
  GameObject* to = Shown(d, c, c.path2, status);
  if (!to) return status;
  // Both points are fixed before the press; a target that moves during the drag is not followed.
  const Vector2 a = ScriptDriver::ScreenCentre(from), b = ScriptDriver::ScreenCentre(to);
  Input::PointerMove(a);
  Input::PointerDown(a);
  d.Frame();
  for (int i = 1; i <= kDragSteps; ++i) {
    // The cast keeps the division from being done in integers, which would give 0 until the last
    // step. From x 100 to 300 the pointer goes to 120, 140 and so on up to 300.
    Input::PointerMove(Vector2::Lerp(a, b, static_cast<float>(i) / kDragSteps));
    d.Frame();
  }
  if (!release) return kNext;
  Input::PointerUp(b);
  d.Frame();
  return kNext;
}

int Drag(ScriptDriver& d, const ScriptCommand& c) { return DragTo(d, c, true); }
int DragHold(ScriptDriver& d, const ScriptCommand& c) { return DragTo(d, c, false); }

int Release(ScriptDriver& d, const ScriptCommand&) {
  // The position comes from Input, so no command has to remember where a held drag ended.
  Input::PointerUp(Input::mousePosition());
  d.Frame();
  return kNext;
}

int Hover(ScriptDriver& d, const ScriptCommand& c) {
  int status = kNext;
  GameObject* o = Shown(d, c, c.path, status);
  if (!o) return status;
  Input::PointerMove(ScriptDriver::ScreenCentre(o));
  d.Frame();
  return kNext;
}

int Type(ScriptDriver& d, const ScriptCommand& c) {
  int status = kNext;
  GameObject* o = Shown(d, c, c.path, status);
  if (!o) return status;
  // The click takes its two frames before the text is sent, so a focus change it causes comes
  // first; the text then gets a third frame.
  Press(d, ScriptDriver::ScreenCentre(o));
  Input::TypeText(c.text);
  d.Frame();
  return kNext;
}

int Dump(ScriptDriver& d, const ScriptCommand& c) {
  // Brings rectangles up to date with changes made since the last frame, so the dump shows the
  // present layout.
  LayoutRebuilder::RebuildAll();
  std::string json;
  if (c.path.empty()) {
    json = "[";
    // Declared outside both loops so that the comma also separates the last scene root from the
    // first persistent one.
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
    // Inactive objects are accepted here, unlike in the pointer commands, so a hidden subtree can
    // be inspected.
    GameObject* o = ScriptDriver::Resolve(c.path);
    if (!o) return d.Fail(c, "an object at " + Quote(c.path), "none");
    json = DumpObject(o);
  }
  d.Print(json + "\n");
  return kNext;
}

int Shot(ScriptDriver& d, const ScriptCommand& c) {
  // Drawn afresh: a renderer that paints on demand must not reach into objects that the end of
  // the last frame (a scene load) destroyed.
  Graphics::RenderFrame();
  auto png = ScreenCapture::CaptureScreenPng();
  std::ofstream file(c.text, std::ios::binary);
  // The empty capture is tested first and skips the write; a file that could not be opened makes
  // the write fail, so both cases end in the same report with a different cause.
  if (png.empty() || !file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
    return d.Fail(c, "a PNG written to " + Quote(c.text),
                  png.empty() ? "no frame to capture" : "the file cannot be written");
  }
  return kNext;
}

int ExpectText(ScriptDriver& d, const ScriptCommand& c) {
  GameObject* o = ScriptDriver::Resolve(c.path);
  if (!o) return d.Fail(c, "text " + Quote(c.text) + " at " + Quote(c.path), "no such object");
  bool hasText = false;
  const std::string found = TextOf(o, hasText);
  if (!hasText) return d.Fail(c, "text " + Quote(c.text), "an object without text");
  // The whole text must be equal, whereas wait-log looks for a part. No frame is run, so text that
  // arrives later needs a wait before this command.
  if (found != c.text) return d.Fail(c, "text " + Quote(c.text), "text " + Quote(found));
  return kNext;
}

int ExpectActive(ScriptDriver& d, const ScriptCommand& c) {
  GameObject* o = ScriptDriver::Resolve(c.path);
  if (!o || o->isDestroying()) return d.Fail(c, Quote(c.path) + " active", "no such object");
  if (!o->activeInHierarchy()) return d.Fail(c, Quote(c.path) + " active", "inactive");
  return kNext;
}

int ExpectInactive(ScriptDriver& d, const ScriptCommand& c) {
  // An object that is not there is not active either (a released page).
  GameObject* o = ScriptDriver::Resolve(c.path);
  if (o && !o->isDestroying() && o->activeInHierarchy()) return d.Fail(c, Quote(c.path) + " inactive", "active");
  return kNext;
}

int WaitFile(ScriptDriver& d, const ScriptCommand& c) {
  // The game stands still meanwhile: no frame runs, so its clocks and timers wait for whatever
  // outside the program the file stands for (a test restarting a server).
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<float>(c.seconds);
  std::error_code ec;
  // With an error code passed, exists() does not throw: a path that cannot be queried counts as
  // not there yet and is polled until the time-out. The file is looked for at least once, even
  // with a time-out of 0.
  while (!std::filesystem::exists(c.text, ec)) {
    if (Clock::now() >= end) {
      return d.Fail(c, "the file " + Quote(c.text) + " within " + std::to_string(c.seconds) + " s", "none");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return kNext;
}

// RunText collects the declared texts before the first command, then calls `run` on every entry,
// so a declaring command still needs a function.
int Nothing(ScriptDriver&, const ScriptCommand&) { return kNext; }

int Open(ScriptDriver& d, const ScriptCommand& c) {
  // Also fails when no page opener has been installed.
  if (!ScriptDriver::OpenPage(c.path)) return d.Fail(c, "a page " + Quote(c.path) + " opened", "no such page");
  // The page's view is built and shown within this frame.
  return d.Frame() ? kNext : 0;
}

int Quit(ScriptDriver& d, const ScriptCommand&) {
  d.Quit();
  // RunText turns this 0 into the result of its error check, so undeclared error lines still make
  // the script fail.
  return 0;
}

}  // namespace

const std::vector<ScriptCommandEntry>& ScriptCommands() {
  // Built on the first call and not changed afterwards, so parsed commands can keep pointers to
  // entries. The argument kinds stand in the order the words are read. A doc text must hold no '|'
  // or line break, which would split its table row.
  static const std::vector<ScriptCommandEntry> commands = {
      {"wait", {A::Seconds}, "runs frames for that long (unscaled game clock)", Wait},
      {"wait-for",
       {A::Path, A::Timeout},
       "until the object exists and is active in the hierarchy (at most TIMEOUT real seconds, default 10)",
       WaitFor},
      {"wait-log",
       {A::Text, A::Timeout},
       "until a log line since the last matched one contains TEXT (at most TIMEOUT real seconds, default 10); the "
       "driver keeps only those lines, at most 10,000 of them and 4 MB, dropping the oldest with a warning in the log",
       WaitLog},
      {"click",
       {A::Path},
       "moves, presses and releases at the screen point of the object's centre, through the real raycast (something "
       "in front takes the click)",
       Click},
      {"click-at", {A::Point}, "the same at window pixels (origin bottom left)", ClickAt},
      {"drag", {A::Path, A::Path}, "presses on the first object, moves in ten frames to the second, releases", Drag},
      {"drag-hold",
       {A::Path, A::Path},
       "the same as `drag` without the release: the pointer stays down over the second object (a `shot` of a drag "
       "under way)",
       DragHold},
      {"release", {}, "releases the pointer where it is (ends a `drag-hold`, also one of an earlier script)", Release},
      {"hover", {A::Path}, "moves the pointer over the object", Hover},
      {"type", {A::Path, A::Text}, "clicks the object (an input field takes the focus), then types TEXT", Type},
      {"dump",
       {A::MaybePath},
       "prints the subtree as JSON (every root without PATH): names, active flags, rects, screen rectangles and "
       "component fields (texts, sprites, colours)",
       Dump},
      {"shot", {A::File}, "draws the screen as it stands and writes it as a PNG", Shot},
      {"expect-text",
       {A::Path, A::Text},
       "the object's text (its `Text`, else its `InputField`, else the first `Text` below it) is TEXT",
       ExpectText},
      {"expect-active", {A::Path}, "the object is active in the hierarchy", ExpectActive},
      {"expect-inactive", {A::Path}, "the object is inactive or absent", ExpectInactive},
      {"wait-file",
       {A::File, A::Timeout},
       "holds the game, running no frame, until FILE exists (at most TIMEOUT real seconds, default 10): the clocks "
       "stand still while something outside the program happens, such as a test restarting a server",
       WaitFile},
      {"expect-log-error",
       {A::Text},
       "declares an error line the run may log: a line containing TEXT does not fail the script (read before the "
       "script starts, wherever it stands)",
       Nothing,
       true},
      {"open",
       {A::PageKey},
       "opens the page of that key (\"game.game_hat\"), as `UIManager::OpenPage` does, and runs a frame; fails when "
       "there is no such page (the UI layer answers through `ScriptDriver::SetPageOpener`)",
       Open},
      {"quit", {}, "quits at once (status 0)", Quit},
  };
  return commands;
}

// The name must match exactly, case included. Null means unknown, which ParseScript reports with
// the line number.
const ScriptCommandEntry* FindScriptCommand(std::string_view name) {
  for (const auto& c : ScriptCommands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Brackets mark the same arguments that the parser leaves out of its least count. A new ScriptArg
// needs a case here and one in ReadArgs.
std::string Usage(const ScriptCommandEntry& entry) {
  std::string out(entry.name);
  for (const ScriptArg a : entry.args) {
    switch (a) {
      case A::Seconds:
        out += " SECONDS";
        break;
      case A::Path:
        out += " PATH";
        break;
      case A::MaybePath:
        out += " [PATH]";
        break;
      case A::PageKey:
        out += " PAGE_KEY";
        break;
      case A::File:
        out += " FILE";
        break;
      case A::Point:
        out += " X Y";
        break;
      case A::Text:
        out += " TEXT";
        break;
      case A::Timeout:
        out += " [TIMEOUT]";
        break;
    }
  }
  return out;
}

std::string ScriptCommandTable() {
  std::string out = "| command | does |\n|---|---|\n";
  for (const auto& c : ScriptCommands()) out += "| `" + Usage(c) + "` | " + std::string(c.doc) + " |\n";
  return out;
}

}  // namespace engine
