#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// What the pawarena command line chose.
struct AppOptions {
  bool headless = false;
  std::int64_t frames = 0;  // 0: run until quit
  float fixedDt = 0;        // 0: real time
  std::string dataDir;      // empty: the default data folder
  bool showVersion = false;
  std::string script;     // a driver script to play ("-": standard input); empty: none
  std::string view;       // a view to show in an empty scene ("UI/engine_sample")
  int scene = -1;         // a build index to load at start; -1: none
  std::string resources;  // the resource store; empty: the build's Resources folder
};

// Parses argv; on --help or a bad option returns the exit status to leave with.
std::optional<int> ParseAppOptions(int argc, char** argv, AppOptions& options);

}  // namespace app
