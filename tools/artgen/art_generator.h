#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/artgen/art_recipe.h"
#include "tools/artgen/glyphs.h"

namespace artgen {

struct ArtOutput {
  std::map<std::string, std::vector<std::string>> atlases;  // atlas name -> sprite names
  std::vector<std::string> textures;                        // paths below the output, no extension
};

// Draws every atlas into OUT/atlas/NAME.{png,json} and every background into
// OUT/textures/single/ID{,_small}.png. Throws std::runtime_error when a file cannot be written.
ArtOutput GenerateArt(const ArtRecipe& recipe, const Glyphs& glyphs, const std::filesystem::path& out);

}  // namespace artgen
