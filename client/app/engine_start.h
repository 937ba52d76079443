#pragma once

#include <atomic>
#include <string>

#include "client/app/app_options.h"

namespace app {

// With --headless every log line goes to standard output (before the file log starts).
void StartEngineLog(const AppOptions& options);

// The resource store and the build's scenes, as the command line chose.
void StartEngine(const AppOptions& options, const char* argv0);

// The build index that --scene names: a number, or a scene's file name in the build list
// ("store-diagnostics"); -1 when there is no such scene.
int SceneIndexOf(const std::string& scene);

// Loads the scene of --scene or the view of --view (with an event system) in place of the
// game's own scene; false when neither was asked for.
bool LoadStartScene(const AppOptions& options);

// Plays the script of --script and quits the engine; returns the exit status.
int RunScript(const AppOptions& options);

// Lets the bot of --bot play through the pages and quits the engine; returns the bot's status.
// Once `finish` is set the bot quits after the game it is in.
int RunBot(const AppOptions& options, const std::atomic<bool>* finish);

}  // namespace app
