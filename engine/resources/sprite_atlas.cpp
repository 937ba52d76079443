/*
 * Turns a JSON descriptor and a texture into a map of named sprites. Create checks each rectangle
 * against the texture as it goes, and one bad rectangle rejects the whole atlas. Borders come
 * last, applied to sprites that already exist, so a bad one costs only itself. The atlas and its
 * sprites share ownership of the one texture, and lookups afterwards only read the map.
 */
#include "engine/resources/sprite_atlas.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine {
namespace {

// A bad border is left out with an error line; the sprite still draws, only unsliced.
template <typename Sprites>
void ReadBorders(const std::string& atlas, const nlohmann::json& borders, Sprites& sprites) {
  if (!borders.is_object()) {
    Log::Error("atlas {}: \"borders\" is not an object; left out", atlas);
    return;
  }
  for (auto& [key, value] : borders.items()) {
    auto it = sprites.find(key);
    // The size test comes first, and the number test keeps the get<float> calls below from
    // throwing on a string or null.
    const bool numbers = value.is_array() && value.size() == 4 &&
                         std::all_of(value.begin(), value.end(), [](const auto& n) { return n.is_number(); });
    if (it == sprites.end() || !numbers) {
      Log::Error("atlas {}: border \"{}\" needs a listed sprite and [left, top, right, bottom]; left out", atlas, key);
      continue;
    }
    const SpriteBorder b{value[0].template get<float>(), value[1].template get<float>(), value[2].template get<float>(),
                         value[3].template get<float>()};
    const Vector2 size = it->second->size();
    // Opposite borders may meet but not overlap: a sprite 10 pixels wide accepts left 4 and right
    // 6, but not left 4 and right 7.
    if (b.left < 0 || b.top < 0 || b.right < 0 || b.bottom < 0 || b.left + b.right > size.x ||
        b.top + b.bottom > size.y) {
      Log::Error("atlas {}: border \"{}\" does not fit its {}x{} sprite; left out", atlas, key, size.x, size.y);
      continue;
    }
    it->second->SetBorder(b);
  }
}

}  // namespace

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
  // The map's std::less<> comparator allows the lookup by string_view without building a string.
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : it->second;
}

// Names come out in the map's string order, so "10" precedes "9".
std::vector<std::string> SpriteAtlas::SpriteNames() const {
  std::vector<std::string> names;
  for (auto& [name, sprite] : sprites_) names.push_back(name);
  return names;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Create(std::string name, std::shared_ptr<Texture> texture,
                                                 std::string_view descriptorJson) {
  if (!texture) return nullptr;
  // The false argument turns exceptions off; malformed text yields a discarded value, tested next.
  auto doc = nlohmann::json::parse(descriptorJson, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_object()) {
    Log::Error("atlas {}: the descriptor is not JSON with a \"sprites\" object", name);
    return nullptr;
  }
  auto atlas = std::make_shared<SpriteAtlas>();
  atlas->name_ = name;
  atlas->texture_ = texture;
  const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  for (auto& [key, value] : doc["sprites"].items()) {
    if (!value.is_array() || value.size() != 4 || !value[0].is_number() || !value[1].is_number() ||
        !value[2].is_number() || !value[3].is_number()) {
      Log::Error("atlas {}: sprite \"{}\" needs [x, y, width, height]", name, key);
      return nullptr;
    }
    const Rect r{value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>()};
    // A rectangle may touch the far edge: in a texture 64 wide, x 48 with width 16 passes and x 49
    // fails.
    if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.xMax() > w || r.yMax() > h) {
      Log::Error("atlas {}: sprite \"{}\" lies outside the {}x{} texture", name, key, texture->width(),
                 texture->height());
      return nullptr;
    }
    atlas->sprites_[key] = std::make_shared<Sprite>(key, texture, r, name);
  }
  // This has to follow the loop above, because a border is matched to a sprite by name.
  if (doc.contains("borders")) ReadBorders(name, doc["borders"], atlas->sprites_);
  return atlas;
}

}  // namespace engine
