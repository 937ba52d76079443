#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What the pawarena command line chose.
struct AppOptions {
  bool headless = false;
  std::int64_t frames = 0;  // 0: run until quit
  float fixedDt = 0;        // 0: real time
  std::string dataDir;      // empty: the default data folder
  bool showVersion = false;
  std::string settingsFile;  // empty: the packaged client.json
  std::string server;        // overrides of client.json
  int port = 0;
  std::string configUrl;
  std::string storeUrl;
  std::string hotfixUrl;            // the content server's base address
  bool bundles = false;             // load the game's content from the asset bundles
  std::string account;              // the store account to log in with, without its login screen
  std::string script;               // a driver script to play ("-": standard input); empty: none
  std::string view;                 // a view to show in an empty scene instead of the game ("UI/engine_sample")
  std::string scene;                // a scene to load instead of the game: a build index or a scene name; empty: none
  std::string resources;            // the resource store; empty: the build's Resources folder
  bool bot = false;                 // the client plays by itself through its pages
  std::string botFigures;           // the bot's figures as JSON lines, for the fleet
  std::uint64_t botSeed = 1;        // the bot's choices; also its store account unless --account names one
  int botGames = 0;                 // games the bot finishes before it quits; 0: until stopped
  bool botShots = false;            // the bot leaves bot_recruit.png, bot_battle.png, bot_settlement.png
  int botGiveUp = 0;                // the round in which the bot gives its game up; 0: never
  std::vector<std::string> replay;  // battle files (or folders of them) to play instead of the game
  std::string streaming;            // the packaged-content folder; empty: the build's StreamingAssets
  int windowWidth = 0;              // --window WxH: the window's size, and the headless screen's; 0: the default
  int windowHeight = 0;
};

// The store service beside a server configuration address ("http://h:p/ServerConfig.json" gives
// "http://h:p/store"): the reference server serves both. None for any other address.
std::optional<std::string> StoreUrlBeside(const std::string& configUrl);

// Parses argv; on --help or a bad option returns the exit status to leave with.
std::optional<int> ParseAppOptions(int argc, char** argv, AppOptions& options);

}  // namespace app
