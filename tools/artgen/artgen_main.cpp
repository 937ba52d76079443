/*
 * Runs the art generator from the command line: it parses the options, loads the recipe, draws
 * everything and prints a summary. Errors thrown on the way end up in one handler, which prints
 * them and sets exit status 1.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/artgen/art_generator.h"
#include "tools/artgen/art_recipe.h"
#include "tools/artgen/glyphs.h"

int main(int argc, char** argv) {
  CLI::App app{"Draws the game's atlases and background textures into a Resources folder."};
  std::string assets = "assets";
  std::string out = "Resources";
  std::string emojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
  std::string textFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  std::string stamp;
  std::string gameName;
  app.add_option("--assets", assets, "the assets folder (art/art.json, tables/)");
  app.add_option("--out", out, "the Resources folder to write into");
  app.add_option("--emoji-font", emojiFont);
  app.add_option("--text-font", textFont);
  app.add_option("--stamp", stamp, "a file touched when everything was written");
  app.add_option("--game-name", gameName, "the game's name on the logo");
  // Returns from main on --help or a bad option, before SDL has been started.
  CLI11_PARSE(app, argc, argv);

  SDL_SetMainReady();
  // No subsystem is requested, so the tool needs no display.
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "artgen: SDL failed to start: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  try {
    artgen::ArtRecipe recipe = artgen::LoadRecipe(assets);
    if (!gameName.empty()) recipe.gameName = gameName;
    artgen::Glyphs glyphs(emojiFont, textFont);
    const artgen::ArtOutput result = artgen::GenerateArt(recipe, glyphs, out);
    std::size_t sprites = 0;
    for (const auto& [name, list] : result.atlases) sprites += list.size();
    std::printf("artgen: %zu atlases, %zu sprites, %zu textures (pets from %s) -> %s\n", result.atlases.size(), sprites,
                result.textures.size(), recipe.pets.fromTable ? "the tables" : "art.json", out.c_str());
    // Written last, so a run that throws leaves the stamp untouched and a build rule can rely on
    // it.
    if (!stamp.empty()) std::ofstream(stamp, std::ios::trunc) << "ok\n";
  } catch (const std::exception& e) {
    std::fprintf(stderr, "artgen: %s\n", e.what());
    status = 1;
  }
  // glyphs went out of scope with the try block, so it is destroyed before the libraries shut
  // down.
  TTF_Quit();
  SDL_Quit();
  return status;
}
