/*
 * Checks the art tool from recipe to finished files. Some tests draw into a temporary folder and
 * read the PNG and JSON back, both directly and through the engine's resource store. Others feed
 * LoadRecipe small handwritten recipes and tables, or pack random canvases with AtlasBuilder
 * alone. ReadAtlas and ExpectSprites do the shared work of opening an atlas and checking that its
 * sprites are in bounds and visibly drawn.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "engine/resources/resources.h"
#include "engine/resources/sprite_atlas.h"
#include "tools/artgen/art_generator.h"
#include "tools/artgen/art_recipe.h"
#include "tools/artgen/atlas_builder.h"
#include "tools/artgen/glyphs.h"

namespace artgen {
namespace {

namespace fs = std::filesystem;

// The same paths that the tool's command line uses by default; the test of the shipped recipe
// fails if the emoji font cannot be loaded.
const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const char* kTextFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

fs::path TempDir(const std::string& name) {
  // The process id keeps parallel runs apart. Clearing the folder first removes anything left by
  // an earlier process with the same id.
  const fs::path dir = fs::temp_directory_path() / ("artgen_test_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Owns the surface. It is passed around by unique_ptr because a copied AtlasFile would free the
// same image twice; freeing a null image is harmless.
struct AtlasFile {
  nlohmann::json doc;
  SDL_Surface* image = nullptr;
  ~AtlasFile() { SDL_FreeSurface(image); }
};

// Visible pixels inside a sprite's rectangle of the sheet.
int OpaquePixels(SDL_Surface* sheet, const nlohmann::json& s) {
  // A PNG may load in another pixel format. After conversion each pixel is four bytes with alpha
  // at offset 3, which the count below depends on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(sheet, SDL_PIXELFORMAT_RGBA32, 0);
  int count = 0;
  for (int y = s["y"].get<int>(); y < s["y"].get<int>() + s["h"].get<int>(); ++y) {
    // Rows are stepped by pitch, as SDL may pad them beyond width * 4 bytes.
    const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
    // The comparison adds 1 for each pixel with alpha above 32, so faint edges do not count as
    // drawn.
    for (int x = s["x"].get<int>(); x < s["x"].get<int>() + s["w"].get<int>(); ++x) count += row[x * 4 + 3] > 32;
  }
  SDL_FreeSurface(rgba);
  return count;
}

class ArtgenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SDL_Init(0); }

  // Gives null when either file is missing or the image does not load, so callers assert on the
  // pointer. JSON that does not parse throws instead.
  static std::unique_ptr<AtlasFile> ReadAtlas(const fs::path& out, const std::string& name) {
    auto atlas = std::make_unique<AtlasFile>();
    std::ifstream in(out / "atlas" / (name + ".json"));
    if (!in) return nullptr;
    atlas->doc = nlohmann::json::parse(in);
    atlas->image = IMG_Load((out / "atlas" / (name + ".png")).string().c_str());
    if (!atlas->image) return nullptr;
    return atlas;
  }

  // ASSERT leaves only this helper, not the calling test, so the remaining atlases are still
  // checked. The two traces add the atlas and sprite names to a failure message.
  static void ExpectSprites(const fs::path& out, const std::string& atlasName, const std::vector<std::string>& names) {
    SCOPED_TRACE(atlasName);
    auto atlas = ReadAtlas(out, atlasName);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->doc["width"].get<int>(), atlas->image->w);
    ASSERT_EQ(atlas->doc["height"].get<int>(), atlas->image->h);
    std::map<std::string, nlohmann::json> byName;
    for (const auto& [name, r] : atlas->doc["sprites"].items()) {
      // The file stores a sprite as an array of x, y, width and height; naming the parts gives
      // OpaquePixels the object it reads.
      byName[name] = {{"x", r.at(0)}, {"y", r.at(1)}, {"w", r.at(2)}, {"h", r.at(3)}};
    }
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      auto it = byName.find(name);
      ASSERT_NE(it, byName.end());
      const auto& s = it->second;
      ASSERT_GE(s["w"].get<int>(), 8);
      ASSERT_GE(s["h"].get<int>(), 8);
      // OpaquePixels does no range checks of its own, so the rectangle must be known to lie inside
      // the sheet before it is called. It then has to find more than a twentieth of the area: for
      // a 128 x 128 sprite, 16384 / 20 = 819 pixels.
      ASSERT_LE(s["x"].get<int>() + s["w"].get<int>(), atlas->image->w);
      ASSERT_LE(s["y"].get<int>() + s["h"].get<int>(), atlas->image->h);
      // Something is drawn: a blank rectangle would pass every name check and show nothing.
      EXPECT_GT(OpaquePixels(atlas->image, s), s["w"].get<int>() * s["h"].get<int>() / 20);
    }
  }
};

// Both ends are included: Range(12031, 12033) gives three names.
std::vector<std::string> Range(int first, int last) {
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) out.push_back(std::to_string(i));
  return out;
}

TEST_F(ArtgenTest, ShippedRecipeDrawsEveryNamedSpriteAndTexture) {
  const fs::path out = TempDir("shipped");
  const ArtRecipe recipe = LoadRecipe(fs::path(PAWARENA_SOURCE_DIR) / "assets");
  // With no pets the name checks below would pass without looking at one.
  ASSERT_FALSE(recipe.pets.ids.empty());
  Glyphs glyphs(kEmojiFont, kTextFont);
  ASSERT_TRUE(glyphs.hasEmojiFont());
  GenerateArt(recipe, glyphs, out);

  // Turns ids into decimal text just as GenerateArt names its sprites.
  auto names = [](const std::vector<int>& ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(std::to_string(id));
    return out;
  };
  std::vector<std::string> comm = Range(12011, 12016);
  for (auto& n : Range(12031, 12033)) comm.push_back(n);
  for (const char* n : {"dongjie",
                        "jiedong",
                        "12076",
                        "12077",
                        "panel",
                        "button_green",
                        "slot_frame",
                        "select",
                        "bar_bg",
                        "bar_green",
                        "white",
                        "banner_win",
                        "banner_fail",
                        "banner_draw",
                        "icon_coin",
                        "button_green_pressed",
                        "button_red_pressed",
                        "round_blue",
                        "round_blue_pressed",
                        "inset",
                        "inset_dark",
                        "pill",
                        "badge_attack",
                        "badge_health",
                        "badge_shield",
                        "ice",
                        "glow",
                        "shadow",
                        "vignette",
                        "ribbon",
                        "ribbon_blue",
                        "logo"}) {
    comm.push_back(n);
  }
  // One list serves two passes: first against the files on disk, then through the engine's own
  // loader.
  const struct {
    const char* atlas;
    std::vector<std::string> sprites;
  } kCases[] = {
      {"pet", names(recipe.pets.ids)},
      {"prop", names(recipe.goods.ids)},
      {"hat", names(recipe.hats.ids)},
      {"face", {"12045"}},
      {"comm", comm},
      {"effect", {"CFX4_Sparks_Explosion_B", "CFX3_Hit_SmokePuff", "CFX3_Hit_Light_C_Air"}},
  };
  for (const auto& c : kCases) ExpectSprites(out, c.atlas, c.sprites);

  // The engine's store reads what was drawn: every named sprite by its path and name.
  engine::Resources::SetRoot(out);
  for (const auto& c : kCases) {
    auto atlas = engine::Resources::Load<engine::SpriteAtlas>(std::string("atlas/") + c.atlas);
    ASSERT_NE(atlas, nullptr) << c.atlas;
    for (const std::string& name : c.sprites) EXPECT_NE(atlas->GetSprite(name), nullptr) << c.atlas << ":" << name;
  }
  const std::string firstBackground = "textures/single/" + std::to_string(recipe.backgrounds.ids.front());
  EXPECT_NE(engine::Resources::LoadSprite(firstBackground + "_small"), nullptr);
  // The cache is shared by the whole process, so it is emptied before the folder behind it is
  // deleted.
  engine::Resources::ClearCache();

  // Every stretched shape carries its border; a pressed button slices like its normal one.
  {
    auto atlas = ReadAtlas(out, "comm");
    ASSERT_NE(atlas, nullptr);
    const auto& borders = atlas->doc["borders"];
    for (const char* n : {"panel", "inset", "ice", "glow", "shadow", "ribbon", "pill", "button_green_pressed"}) {
      EXPECT_TRUE(borders.contains(n)) << n;
    }
    // Equal borders keep a button from changing shape when it is pressed.
    EXPECT_EQ(borders["button_green_pressed"], borders["button_green"]);
  }

  // The patterns tile: the last column runs on into the first, the last row into the top one.
  for (const char* name : {"lobby_1", "lobby_2", "recruit_1", "recruit_2", "battle_1", "battle_2"}) {
    SCOPED_TRACE(name);
    SDL_Surface* loaded = IMG_Load((out / "textures" / "bg" / (std::string(name) + ".png")).string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(image->w, 256);
    auto at = [image](int x, int y) { return static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * 4; };
    // Each sum covers 256 positions, 3 colour channels and 2 directions, or 1536 differences. The
    // slack of 256 * 6 * 4 = 6144 therefore allows 4 levels per difference on average.
    double seam = 0, inside = 0;
    for (int k = 0; k < 256; ++k) {
      for (int c = 0; c < 3; ++c) {
        seam += std::abs(at(255, k)[c] - at(0, k)[c]) + std::abs(at(k, 255)[c] - at(k, 0)[c]);
        // Columns and rows 127 and 128 lie in the middle of the tile and show how much neighbours
        // differ where there is no seam.
        inside += std::abs(at(127, k)[c] - at(128, k)[c]) + std::abs(at(k, 127)[c] - at(k, 128)[c]);
      }
    }
    // A seam is no harsher than neighbouring columns inside the tile (with some slack).
    EXPECT_LE(seam, inside * 2 + 256 * 6 * 4);
    SDL_FreeSurface(image);
  }

  for (int id : recipe.backgrounds.ids) {
    // The full picture and its small copy are told apart by suffix and width alone: 960 against
    // 240.
    for (const auto& [suffix, width] : {std::pair{"", 960}, std::pair{"_small", 240}}) {
      const fs::path png = out / "textures" / "single" / (std::to_string(id) + suffix + ".png");
      SDL_Surface* image = IMG_Load(png.string().c_str());
      ASSERT_NE(image, nullptr) << png;
      EXPECT_EQ(image->w, width);
      SDL_FreeSurface(image);
    }
  }
  fs::remove_all(out);
}

TEST_F(ArtgenTest, TableSourcesGiveTheIdsAndTheShopKeepsOnlyItsType) {
  const fs::path assets = TempDir("tables");
  // The recipe lists ids that differ from those in the tables, so the result shows which source
  // was used.
  WriteText(assets / "art" / "art.json", R"({
    "pets": {"table": "pet_tbpet", "ids": [1, 2], "pool": ["🐱"]},
    "goods": {"table": "prop_tbprop", "ids": [5], "pool": ["🍎"]},
    "hats": {"table": "hat_tbhat", "ids": [8], "pool": ["🎩"]},
    "backgrounds": {"table": "shop_tbshop", "type": 1, "ids": [9]}})");
  // Found through the short name, since "pet_tbpet" also matches TbPet.json. The rows are out of
  // order and one has no Id, which tests the sorting and the skipping.
  WriteText(assets / "tables" / "TbPet.json", R"([{"Id": 70, "Rank": 2}, {"Id": 57, "Rank": 6}, {"Name": "x"}])");
  // Here the rows sit inside an object. The recipe asks for type 1, so 3001 has to drop out while
  // 401 and 402 stay.
  WriteText(assets / "tables" / "shop_tbshop.json",
            R"({"rows": [{"Id": 401, "Type": 1}, {"Id": 3001, "Type": 2}, {"Id": 402, "Type": 1}]})");
  const ArtRecipe recipe = LoadRecipe(assets);
  EXPECT_EQ(recipe.pets.ids, (std::vector<int>{57, 70}));
  EXPECT_EQ(recipe.pets.rank.at(57), 6);
  EXPECT_TRUE(recipe.pets.fromTable);
  EXPECT_EQ(recipe.backgrounds.ids, (std::vector<int>{401, 402}));
  EXPECT_EQ(recipe.goods.ids, (std::vector<int>{5}));  // no table source: the recipe's list
  EXPECT_FALSE(recipe.goods.fromTable);
  fs::remove_all(assets);
}

TEST_F(ArtgenTest, BrokenRecipeOrTableNamesTheFile) {
  const fs::path assets = TempDir("broken");
  // The folder is still empty, so this is the case of a missing art.json.
  EXPECT_THROW(LoadRecipe(assets), std::runtime_error);
  // Empty sections are accepted, which leaves the absent "backgrounds" as the only error to
  // report.
  WriteText(assets / "art" / "art.json", R"({"pets": {"ids": [1]}, "goods": {}, "hats": {}})");
  try {
    LoadRecipe(assets);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("art.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("backgrounds"), std::string::npos) << e.what();
  }
  // The recipe is valid now, so the error has to come from the table, whose JSON breaks off in the
  // middle of a row.
  WriteText(assets / "art" / "art.json",
            R"({"pets": {"table": "pet_tbpet"}, "goods": {}, "hats": {}, "backgrounds": {}})");
  WriteText(assets / "tables" / "pet_tbpet.json", "[{\"Id\": 1,");
  try {
    LoadRecipe(assets);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("pet_tbpet.json"), std::string::npos) << e.what();
  }
  fs::remove_all(assets);
}

TEST_F(ArtgenTest, MissingFontsStillGiveEverySprite) {
  const fs::path out = TempDir("nofont");
  ArtRecipe recipe = LoadRecipe(fs::path(PAWARENA_SOURCE_DIR) / "assets");
  // Glyphs accepts paths that do not exist and reports the lack through its two queries instead of
  // throwing.
  Glyphs glyphs("/nonexistent/emoji.ttf", "/nonexistent/text.ttc");
  EXPECT_FALSE(glyphs.hasEmojiFont());
  EXPECT_FALSE(glyphs.hasTextFont());
  const ArtOutput result = GenerateArt(recipe, glyphs, out);
  // ExpectSprites also counts visible pixels, so the cards, badges and buttons must show something
  // even without a glyph.
  ExpectSprites(out, "pet", {std::to_string(recipe.pets.ids.front())});
  ExpectSprites(out, "comm", {"12011", "dongjie"});
  // As many sprites as ids means that none was skipped for want of a font.
  EXPECT_EQ(result.atlases.at("pet").size(), recipe.pets.ids.size());
  fs::remove_all(out);
}

// Each canvas carries marks in two opposite corners, so the packed sheet shows whether it was
// copied whole and to the place recorded for it.
TEST(AtlasBuilderTest, PackedSpritesNeverOverlapAndKeepTheirPixels) {
  std::mt19937 rng(7);
  AtlasBuilder atlas("t");
  for (int i = 0; i < 60; ++i) {
    // Sides run from 1 to 90, and the fixed seed repeats the same sizes on each run.
    Canvas c(static_cast<int>(rng() % 90) + 1, static_cast<int>(rng() % 90) + 1);
    c.Set(0, 0, Rgba{static_cast<std::uint8_t>(i), 1, 2, 255});
    // Red carries the sprite's number and green tells the corners apart. On a 1 x 1 canvas this
    // overwrites the first mark, and both checks below still hold.
    c.Set(c.width() - 1, c.height() - 1, Rgba{static_cast<std::uint8_t>(i), 3, 4, 255});
    ASSERT_TRUE(atlas.Add(std::to_string(i), c));
  }
  // A name already in use is refused, and the count of 60 further down confirms that nothing was
  // added.
  EXPECT_FALSE(atlas.Add("3", Canvas(4, 4)));
  atlas.Pack();
  const auto& sprites = atlas.sprites();
  ASSERT_EQ(sprites.size(), 60u);
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const auto& a = sprites[i];
    // Packing may place sprites anywhere, but the list must keep the order in which they were
    // added.
    EXPECT_EQ(a.name, std::to_string(i));
    EXPECT_EQ(atlas.sheet().At(a.x, a.y).r, i);
    EXPECT_EQ(atlas.sheet().At(a.x + a.w - 1, a.y + a.h - 1).g, 3);
    // Starting at i + 1 visits each pair once: 60 * 59 / 2 = 1770 comparisons.
    for (std::size_t j = i + 1; j < sprites.size(); ++j) {
      const auto& b = sprites[j];
      // Two rectangles are apart when one ends at or before the start of the other on either axis.
      // Touching is allowed: x 0 with width 10 and x 10 give 10 <= 10.
      const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
      EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
    }
  }
}

}  // namespace
}  // namespace artgen
