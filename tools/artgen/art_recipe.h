#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace artgen {

// One content kind whose pictures are drawn per id: its ids come from the table source when
// there is one, else from the recipe's own list.
struct IdSet {
  std::string table;                 // table file name, such as "pet_tbpet"
  int type = 0;                      // keep only rows of this Type (0: every row)
  std::vector<int> ids;              // sorted, unique
  std::map<int, int> rank;           // Rank of a row, where the table has one
  std::map<int, std::string> emoji;  // chosen glyph per id
  std::map<int, int> theme;          // chosen scene per id (backgrounds)
  std::vector<std::string> pool;     // glyphs for ids without their own
  bool fromTable = false;

  std::string EmojiFor(int id) const;
};

struct ArtRecipe {
  IdSet pets, goods, hats, backgrounds;
  std::string gameName = "\xE8\x90\x8C\xE5\xAE\xA0\xE7\xAB\x9E\xE6\x8A\x80\xE5\x9C\xBA";  // on the logo
};

// Reads assets/art/art.json and the table sources in assets/tables. Throws
// std::runtime_error naming the file when the recipe is missing or malformed; a table source
// that is missing is not an error (the recipe's ids stand in), one that does not parse is.
ArtRecipe LoadRecipe(const std::filesystem::path& assets);

}  // namespace artgen
