#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/driver/script.h"
#include "engine/math/vector2.h"

namespace engine {

class GameObject;

// Plays a script against the running engine: it runs the frames itself, presses and moves the
// pointer through the real input queue (so whatever lies in front of an object takes the
// press, as it would a finger), and checks what is on screen. The end of the script or quit
// gives status 0 unless the log had an error line that no expect-log-error declares (then 1); a failed expectation or a
// time-out prints what was expected and found and gives 1; a script that does not parse gives 2 before anything runs.
class ScriptDriver {
 public:
  // Finds a page's view root by page key ("game.game_login"), for paths "KEY:PATH". The UI
  // layer installs it.
  using PageResolver = std::function<GameObject*(std::string_view key)>;
  static void SetPageResolver(PageResolver resolver);
  // Opens a page by its key for `open`; false when there is no such page. The UI layer installs it.
  using PageOpener = std::function<bool(std::string_view key)>;
  static void SetPageOpener(PageOpener opener);

  // What wait-log keeps of the log: the lines after its last match, at most this many lines and
  // bytes; beyond them the oldest go, with a warning in the log.
  static constexpr std::size_t kLogTailLines = 10000;
  static constexpr std::size_t kLogTailBytes = 4 * 1024 * 1024;
  // The driver has to exist. 0 lines: no tail at all, for a runner that never waits on the log.
  static void SetLogTailLimits(std::size_t lines, std::size_t bytes);
  static std::size_t KeptLogLines();

  // `out` receives dumps and the driver's messages.
  explicit ScriptDriver(std::FILE* out = stdout);

  // Off: undeclared error lines no longer fail a script (a caller that counts them itself).
  void SetErrorCheck(bool on) { errorCheck_ = on; }

  int RunText(std::string_view script);
  // A file, or "-" for standard input.
  int RunFile(const std::string& file);

  // A full scene path from a root ("UIRoot/Normal/panel/_bt_ok") or "KEY:PATH".
  static GameObject* Resolve(std::string_view path);
  // The window pixel at the centre of an object's rectangle.
  static Vector2 ScreenCentre(const GameObject* object);

 // What the commands' run steps (script_commands.cpp) use of the driver. A step returns kNext to
  // go on with the next command, otherwise the exit status.
  static constexpr int kNext = -1;
  // Runs one frame, paced to 60 per second unless the clock has a fixed step; false after quit.
  bool Frame();
  // Frames for `seconds` of the unscaled game clock.
  void RunFor(float seconds);
  // Frames until `done`, at most `timeout` real seconds.
  bool WaitUntil(const std::function<bool()>& done, float timeout);
  // Frames until a log line since the last match contains `text`, at most `timeout` real seconds.
  bool WaitLog(std::string_view text, float timeout);
  // Prints the failed line, what was expected and what was found; gives 1.
  int Fail(const ScriptCommand& c, const std::string& expected, const std::string& found);
  void Print(const std::string& text);
  // Quits the engine after one more frame; the script ends.
  void Quit();
  bool quitting() const { return quit_; }
  // Through the page opener; false without one or for an unknown key.
  static bool OpenPage(std::string_view key);

 private:
  // 0, or 1 with the lines printed, when the log had error lines that no expect-log-error declares.
  int CheckErrors();

  std::FILE* out_;
  std::size_t logSeen_ = 0;
  bool quit_ = false;
  bool droppedNoted_ = false;
  bool errorCheck_ = true;
};

}  // namespace engine
