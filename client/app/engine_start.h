#pragma once

#include "client/app/app_options.h"

namespace app {

// The engine's part of start-up that the command line chooses: the log on standard output when
// headless, the resource store, the build's scenes, the event system, and a scene or view to
// show.
void StartEngine(const AppOptions& options, const char* argv0);

// Plays the script of --script and quits the engine; returns the exit status.
int RunScript(const AppOptions& options);

}  // namespace app
