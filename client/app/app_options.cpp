/*
 * Turns the command line into an AppOptions and derives a store address from a configuration
 * address. ParseAppOptions binds the options to fields of the caller's struct, so a field whose
 * option is absent keeps the value it came in with. An empty result means the parse succeeded and
 * the caller can go on. StoreUrlBeside does not use the parser and works on the text of the
 * address alone.
 */
#include "client/app/app_options.h"

#include <cstdio>
#include <string_view>

#include <CLI/CLI.hpp>

namespace app {

std::optional<std::string> StoreUrlBeside(const std::string& configUrl) {
  constexpr std::string_view kFile = "/ServerConfig.json";
  // The length test comes first because the subtraction is unsigned and would wrap for a shorter
  // address. Equal length is refused too, so a bare "/ServerConfig.json" gives none, as does an
  // address with a query after the file name.
  if (configUrl.size() <= kFile.size() ||
      configUrl.compare(configUrl.size() - kFile.size(), kFile.size(), kFile) != 0) {
    return std::nullopt;
  }
  return configUrl.substr(0, configUrl.size() - kFile.size()) + "/store";
}

std::optional<int> ParseAppOptions(int argc, char** argv, AppOptions& options) {
  CLI::App cli{"Pawarena, the pet auto-battler client"};
  cli.add_flag("--headless", options.headless, "run without a window");
  cli.add_option("--frames", options.frames, "quit after this many frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--fixed-dt", options.fixedDt, "advance every frame by this many seconds, as fast as possible")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--data-dir", options.dataDir, "the writable data folder");
  cli.add_flag("--version", options.showVersion, "print the version and exit");
  cli.add_option("--settings", options.settingsFile, "the client.json to read");
  cli.add_option("--server", options.server, "the game server's address");
  cli.add_option("--port", options.port, "the game server's port")->check(CLI::Range(1, 65535));
  cli.add_option("--config-url", options.configUrl, "the address of ServerConfig.json");
  cli.add_option("--store-url", options.storeUrl,
                 "the store service's address (default: /store beside --config-url when that is given)");
  cli.add_option("--hotfix-url", options.hotfixUrl, "the content server's base address (ends in /)");
  cli.add_flag("--bundles", options.bundles, "load the game's content from the asset bundles of the data folder");
  cli.add_option("--streaming", options.streaming, "the folder of the packaged content");
  cli.add_option("--account", options.account, "log in with this store account, without its login screen");
  cli.add_option("--script", options.script, "play a driver script (- for standard input), then quit");
  cli.add_flag("--bot", options.bot, "play by itself through the pages (headless or in a window)");
  cli.add_option("--bot-seed", options.botSeed, "the seed of the bot's choices and of its account name");
  cli.add_option("--bot-games", options.botGames, "quit after the bot has finished this many games (0: never)")
      ->check(CLI::NonNegativeNumber);
  cli.add_flag("--bot-shots", options.botShots,
               "the bot leaves screenshots of a recruit page, a battle and a settlement in the working folder");
  cli.add_option("--bot-figures", options.botFigures, "the bot appends its figures to this file as JSON lines");
  cli.add_option("--bot-give-up", options.botGiveUp, "the bot gives each game up at this round (0: never)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--view", options.view, "show a view of the resource store in an empty scene");
  cli.add_option("--scene", options.scene,
                 "load this scene at start: a build index or a scene's name (store-diagnostics)");
  cli.add_option("--resources", options.resources, "the resource store folder");
  cli.add_option("--replay", options.replay,
                 "play battle files of the server's --record-dir (or folders of them) without a server, then quit")
      ->expected(1, -1);
  std::string window;
  cli.add_option("--window", window, "the window's size in pixels, WIDTH x HEIGHT (2340x1080); headless too")
      ->check([](const std::string& text) -> std::string {
        int w = 0, h = 0;
        char end = 0;
        // The %c catches trailing text, so exactly two conversions mean that the string ended with
        // the height. "2340x1080x2" converts three, "1920x" one, and "0x1080" converts two but
        // fails the lower bound.
        if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &end) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384) {
          return "expected WIDTHxHEIGHT, each 1 to 16384";
        }
        return {};
      });
  try {
    cli.parse(argc, argv);
    // The check has already accepted the text, so both numbers convert here; without --window the
    // two fields are left alone.
    if (!window.empty()) std::sscanf(window.c_str(), "%dx%d", &options.windowWidth, &options.windowHeight);
  } catch (const CLI::ParseError& e) {
    // --help also arrives here as a ParseError; exit prints the help or the error and returns the
    // status, 0 for help.
    return cli.exit(e);
  }
  return std::nullopt;
}

}  // namespace app
