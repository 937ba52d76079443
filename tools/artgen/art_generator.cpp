/*
 * Draws the game's pictures from a recipe of ids and writes them below one output folder. Each
 * atlas follows the same path: a painter makes canvases, an AtlasBuilder collects them by name,
 * and Finish packs, writes and records them. Patterns and backgrounds skip the atlases and are
 * saved as single PNG files. The ArtOutput grows along the way and names what has been written. A
 * failed write throws, which leaves the files finished before it on disk.
 */
#include "tools/artgen/art_generator.h"

#include <stdexcept>

#include "tools/artgen/atlas_builder.h"
#include "tools/artgen/sprite_painter.h"

namespace artgen {
namespace {

constexpr int kPetSize = 128;
// Also shapes the round card: 112 / 2.0 - 2 = 54 is passed where the pets' cards pass 24.
constexpr int kGoodsSize = 112;
constexpr int kHatSize = 96;

Rgba Hex(const char* hex) { return ParseColor(hex); }

// Packing has to come before writing, since it settles where each sprite lies on the sheet. The
// names go into the result only after a successful write, so an atlas that failed is never listed.
void Finish(AtlasBuilder& atlas, const std::filesystem::path& out, ArtOutput& result) {
  atlas.Pack();
  std::string error;
  if (!atlas.Write((out / "atlas").string(), &error)) throw std::runtime_error(error);
  auto& names = result.atlases[atlas.name()];
  for (const PackedSprite& s : atlas.sprites()) names.push_back(s.name);
}

// An id with a rank gets its tier's colour mixed with white, so equal ranks look alike wherever
// they stand in the list. An id without one takes a pastel by position, so its colour can change
// when ids are added or removed before it.
Rgba CardTint(const IdSet& set, int id, std::size_t index) {
  if (auto it = set.rank.find(id); it != set.rank.end())
    return Mix(TierColour(it->second), Rgba{255, 255, 255, 255}, 0.55);
  return PastelAt(index);
}

void AddIcons(AtlasBuilder& comm, const SpritePainter& paint) {
  struct Icon {
    const char* name;
    const char* emoji;
  };
  static const Icon kIcons[] = {
      {"icon_coin", "\xF0\x9F\xAA\x99"},
      {"icon_heart", "\xE2\x9D\xA4\xEF\xB8\x8F"},
      {"icon_trophy", "\xF0\x9F\x8F\x86"},
      {"icon_star", "\xE2\xAD\x90"},
      {"icon_attack", "\xF0\x9F\x97\xA1\xEF\xB8\x8F"},
      {"icon_swords", "\xE2\x9A\x94\xEF\xB8\x8F"},
      {"icon_shield", "\xF0\x9F\x9B\xA1\xEF\xB8\x8F"},
      {"icon_hourglass", "\xE2\x8F\xB3"},
      {"icon_settings", "\xE2\x9A\x99\xEF\xB8\x8F"},
      {"icon_roll", "\xF0\x9F\x94\x84"},
      {"icon_sell", "\xF0\x9F\x92\xB0"},
      {"icon_close", "\xE2\x9C\x96\xEF\xB8\x8F"},
      {"icon_lock", "\xF0\x9F\x94\x92"},
      {"icon_snow", "\xE2\x9D\x84\xEF\xB8\x8F"},
      {"icon_up", "\xE2\xAC\x86\xEF\xB8\x8F"},
      {"icon_down", "\xE2\xAC\x87\xEF\xB8\x8F"},
      {"icon_gift", "\xF0\x9F\x8E\x81"},
      {"icon_hat", "\xF0\x9F\x8E\xA9"},
      {"icon_shop", "\xF0\x9F\x8F\xAA"},
      {"icon_play", "\xE2\x96\xB6\xEF\xB8\x8F"},
      {"icon_pause", "\xE2\x8F\xB8\xEF\xB8\x8F"},
      {"icon_paw", "\xF0\x9F\x90\xBE"},
      {"icon_flag", "\xF0\x9F\x8F\xB3\xEF\xB8\x8F"},
      {"icon_level_up", "\xE2\x9C\xA8"},
      {"icon_back", "\xE2\xAC\x85\xEF\xB8\x8F"},
      {"icon_more", "\xF0\x9F\x93\x9C"},
      {"icon_user", "\xF0\x9F\x91\xA4"},
      {"icon_key", "\xF0\x9F\x94\x91"},
      {"icon_door", "\xF0\x9F\x9A\xAA"},
      {"icon_plus", "\xE2\x9E\x95"},
  };
  // The table's name becomes the sprite's key in the atlas, so renaming an entry breaks lookups by
  // the old name.
  for (const Icon& icon : kIcons) comm.Add(icon.name, paint.EmojiOnly(icon.emoji, 64));
}

// Collects the shared interface sprites in one atlas. Those added with a Border can be stretched:
// the border keeps its size and only the middle gives way. Finish must stay last, as a sprite
// added after it would be missing from the files.
void BuildComm(const SpritePainter& paint, const std::string& gameName, const std::filesystem::path& out,
               ArtOutput& result) {
  AtlasBuilder comm("comm");
  // The number is appended as text, not added: tiers 1 to 6 give "12011" to "12016", and the star
  // levels below give "12031" to "12033".
  for (int tier = 1; tier <= 6; ++tier)
    comm.Add("1201" + std::to_string(tier), paint.NumberBadge(tier, TierColour(tier), 56));
  for (int level = 1; level <= 3; ++level) comm.Add("1203" + std::to_string(level), paint.StarBadge(level, 64));
  comm.Add("dongjie", paint.Button(180, 72, Hex("#3d9be9"), "\xE5\x86\xBB\xE7\xBB\x93", "\xE2\x9D\x84\xEF\xB8\x8F"));
  comm.Add("jiedong", paint.Button(180, 72, Hex("#f08a24"), "\xE8\xA7\xA3\xE5\x86\xBB", "\xE2\x98\x80\xEF\xB8\x8F"));
  comm.Add("12076", paint.Button(200, 72, Hex("#3cb55a"), "\xE8\xA3\x85\xE9\x85\x8D"));
  comm.Add("12077", paint.Button(200, 72, Hex("#9aa4ad"), "\xE5\xB7\xB2\xE8\xA3\x85\xE9\x85\x8D"));

  // On a 96-pixel panel, 28 on each side stay fixed, which leaves 96 - 56 = 40 in the middle to
  // stretch. The three panels share it, so one can replace another without moving its edges.
  const Border panelBorder{28, 28, 28, 28};
  comm.Add("panel", paint.Panel(96, 96, Hex("#fff6e4"), Hex("#b4824e"), 24), panelBorder);
  comm.Add("panel_dark", paint.Panel(96, 96, Hex("#2b3350e6"), Hex("#151a2c"), 24), panelBorder);
  comm.Add("panel_white", paint.Panel(96, 96, Hex("#ffffff"), Hex("#d5dbe3"), 24), panelBorder);
  comm.Add("panel_title", paint.Panel(96, 64, Hex("#f6b93b"), Hex("#b7771a"), 20), Border{24, 20, 24, 20});
  // Shared by the normal and the pressed picture, so a stretched button keeps its outline when it
  // is pressed.
  const Border buttonBorder{30, 28, 30, 28};
  struct Colour {
    const char* name;
    const char* hex;
  };
  static const Colour kButtons[] = {{"button_green", "#3cb55a"},  {"button_blue", "#3d9be9"},
                                    {"button_orange", "#f08a24"}, {"button_red", "#e0474c"},
                                    {"button_grey", "#9aa4ad"},   {"button_yellow", "#f2c230"},
                                    {"button_purple", "#9b5de5"}};
  // Each colour gives two sprites, such as "button_red" and "button_red_pressed". The suffix is
  // the only link between the pair.
  for (const Colour& b : kButtons) {
    comm.Add(b.name, paint.Button(120, 72, Hex(b.hex), ""), buttonBorder);
    comm.Add(std::string(b.name) + "_pressed", paint.ButtonPressed(120, 72, Hex(b.hex)), buttonBorder);
  }
  // Round buttons follow the same "_pressed" naming but carry no border.
  for (const Colour& b : {Colour{"round_blue", "#3d9be9"}, Colour{"round_orange", "#f08a24"},
                          Colour{"round_grey", "#7d8a99"}, Colour{"round_green", "#3cb55a"}}) {
    comm.Add(b.name, paint.RoundButton(112, Hex(b.hex), false));
    comm.Add(std::string(b.name) + "_pressed", paint.RoundButton(112, Hex(b.hex), true));
  }
  comm.Add("inset", paint.Inset(64, 64, Hex("#f3e2c6"), 16), Border{20, 20, 20, 20});
  comm.Add("inset_dark", paint.Inset(64, 64, Hex("#1d2338"), 16), Border{20, 20, 20, 20});
  comm.Add("pill", paint.Bar(96, 56, Hex("#2d3142d0")), Border{28, 0, 28, 0});
  comm.Add("badge_attack", paint.BadgeCircle(72, Hex("#f08a24")));
  comm.Add("badge_health", paint.BadgeCircle(72, Hex("#e0474c")));
  comm.Add("badge_shield", paint.BadgeShield(72, Hex("#3d9be9")));
  comm.Add("ice", paint.Ice(96, 96, 22), Border{30, 30, 30, 30});
  comm.Add("glow", paint.GlowFrame(160, 160, Hex("#ffd43bd0"), 24, 28), Border{60, 60, 60, 60});
  comm.Add("shadow", paint.SoftShadow(96, 96, 24, 16), Border{44, 44, 44, 44});
  comm.Add("vignette", paint.Vignette(256, 0.55));
  // Only the length stretches: the two ends of 96 stay fixed and the 420 - 192 = 228 between them
  // give way. The zeros leave the height without a fixed part.
  comm.Add("ribbon", paint.Banner("", Hex("#f6a23b"), 420, 120), Border{96, 0, 96, 0});
  comm.Add("ribbon_blue", paint.Banner("", Hex("#3d9be9"), 420, 120), Border{96, 0, 96, 0});
  comm.Add("button_close", paint.Button(72, 72, Hex("#e0474c"), "", "\xE2\x9C\x96\xEF\xB8\x8F"));
  comm.Add("slot_bg", paint.Panel(140, 140, Hex("#ffffff66"), Hex("#ffffffa0"), 24), Border{32, 32, 32, 32});
  comm.Add("slot_frame", paint.Frame(140, 140, Hex("#ffffffd0"), 4, 24), Border{32, 32, 32, 32});
  comm.Add("select", paint.Frame(140, 140, Hex("#ffd43b"), 7, 26), Border{34, 34, 34, 34});
  // The background and the three fills share one size and border, so a fill laid over the
  // background lines up with it. Of the 64 pixels, 10 at each end are fixed and 44 stretch.
  comm.Add("bar_bg", paint.Bar(64, 20, Hex("#2d3142c0")), Border{10, 0, 10, 0});
  comm.Add("bar_green", paint.Bar(64, 20, Hex("#52c65e")), Border{10, 0, 10, 0});
  comm.Add("bar_orange", paint.Bar(64, 20, Hex("#f5a623")), Border{10, 0, 10, 0});
  comm.Add("bar_blue", paint.Bar(64, 20, Hex("#4aa3f0")), Border{10, 0, 10, 0});
  // A plain opaque square. The fill ignores the coordinates it is handed, and the border of 2
  // leaves a 4-pixel middle to stretch.
  Canvas white(8, 8);
  white.FillAll([](double, double) { return Rgba{255, 255, 255, 255}; });
  comm.Add("white", white, Border{2, 2, 2, 2});
  comm.Add("circle", paint.Disc(64, Hex("#ffffff")));
  comm.Add("banner_win", paint.Banner("\xE8\x83\x9C\xE5\x88\xA9", Hex("#f2b630"), 420, 140));
  comm.Add("banner_fail", paint.Banner("\xE5\xA4\xB1\xE8\xB4\xA5", Hex("#7a8797"), 420, 140));
  comm.Add("banner_draw", paint.Banner("\xE5\xB9\xB3\xE5\xB1\x80", Hex("#3bb0a8"), 420, 140));
  comm.Add("logo", paint.Logo(gameName, 760, 220));
  AddIcons(comm, paint);
  Finish(comm, out, result);
}

}  // namespace

// Sprite names are the ids in decimal, so pet 57 is sprite "57" in the atlas "pet". Atlases are
// finished one by one, each written before the next is begun.
ArtOutput GenerateArt(const ArtRecipe& recipe, const Glyphs& glyphs, const std::filesystem::path& out) {
  const SpritePainter paint(glyphs);
  ArtOutput result;

  AtlasBuilder pet("pet");
  for (std::size_t i = 0; i < recipe.pets.ids.size(); ++i) {
    const int id = recipe.pets.ids[i];
    // The position i matters only for a pet without a rank; CardTint ignores it for the others.
    pet.Add(std::to_string(id), paint.EmojiCard(recipe.pets.EmojiFor(id), kPetSize, CardTint(recipe.pets, id, i), 24));
  }
  Finish(pet, out, result);

  AtlasBuilder prop("prop");
  for (std::size_t i = 0; i < recipe.goods.ids.size(); ++i) {
    // The tint below is taken three places further on than for pets, so the first unranked good
    // asks for pastel 3 where the first unranked pet asks for pastel 0.
    const int id = recipe.goods.ids[i];
    // Goods are round, so a good never reads as a pet at a glance.
    prop.Add(std::to_string(id), paint.EmojiCard(recipe.goods.EmojiFor(id), kGoodsSize,
                                                 CardTint(recipe.goods, id, i + 3), kGoodsSize / 2.0 - 2));
  }
  Finish(prop, out, result);

  // Hats sit on top of a pet's picture, so they stay on a transparent ground.
  AtlasBuilder hat("hat");
  for (int id : recipe.hats.ids) hat.Add(std::to_string(id), paint.EmojiOnly(recipe.hats.EmojiFor(id), kHatSize));
  Finish(hat, out, result);

  AtlasBuilder face("face");
  // 78 is 160 / 2 - 2, the same rule that makes the goods' cards round.
  face.Add("12045", paint.EmojiCard("\xF0\x9F\x98\xBA", 160, PastelAt(1), 78));
  Finish(face, out, result);

  BuildComm(paint, recipe.gameName, out, result);

  AtlasBuilder effect("effect");
  effect.Add("CFX4_Sparks_Explosion_B", paint.Sparkle(64, Rgba{255, 190, 60, 255}));
  // The second colour of each glow has alpha 0, so it adds no visible colour of its own.
  effect.Add("CFX3_Hit_SmokePuff", paint.Glow(64, Rgba{220, 220, 225, 200}, Rgba{160, 160, 170, 0}, 0.8));
  effect.Add("CFX3_Hit_Light_C_Air", paint.Glow(64, Rgba{255, 255, 240, 255}, Rgba{255, 220, 120, 0}, 0.45));
  Finish(effect, out, result);

  // Soft patterns that tile over a scene's ground; the view tints them.
  const auto patterns = out / "textures" / "bg";
  // Accepts a folder that already exists, so the tool can run again over an earlier output.
  std::filesystem::create_directories(patterns);
  // File name first, then the kind of pattern the painter is asked for.
  static const std::pair<const char*, const char*> kPatterns[] = {{"lobby_1", "paws"},    {"lobby_2", "dots"},
                                                                  {"recruit_1", "grass"}, {"recruit_2", "planks"},
                                                                  {"battle_1", "stones"}, {"battle_2", "sand"}};
  for (const auto& [name, kind] : kPatterns) {
    std::string error;
    if (!paint.Pattern(kind, 256).SavePng((patterns / (std::string(name) + ".png")).string(), &error)) {
      throw std::runtime_error(error);
    }
    // Listed without its extension and only once saved, for example "textures/bg/lobby_1".
    result.textures.push_back(std::string("textures/bg/") + name);
  }

  const auto textures = out / "textures" / "single";
  std::filesystem::create_directories(textures);
  for (std::size_t i = 0; i < recipe.backgrounds.ids.size(); ++i) {
    const int row = recipe.backgrounds.ids[i];
    const std::string id = std::to_string(row);
    // The recipe's scene for the row, so the picture matches its name; else one by position.
    const auto theme = recipe.backgrounds.theme.find(row);
    // Falls back to the position in the sorted ids: for rows 401 and 402 with a theme for 402
    // only, 401 gets scene 0.
    const int scene = theme != recipe.backgrounds.theme.end() ? theme->second : static_cast<int>(i);
    const Canvas big = paint.Background(scene, 960, 540);
    // The small picture is scaled from the large one, not painted again, so both show the same
    // scene. 960 x 540 to 240 x 135 is exactly a quarter each way, which keeps the proportions.
    Canvas small(240, 135);
    small.Draw(big, 0, 0, 240, 135);
    std::string error;
    // If the large picture fails, the small one is not attempted, so error describes the save that
    // failed.
    if (!big.SavePng((textures / (id + ".png")).string(), &error) ||
        !small.SavePng((textures / (id + "_small.png")).string(), &error)) {
      throw std::runtime_error(error);
    }
    result.textures.push_back("textures/single/" + id);
    result.textures.push_back("textures/single/" + id + "_small");
  }
  return result;
}

}  // namespace artgen
