#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/sprite.h"

namespace engine {

// One texture and its named sprites. The descriptor is JSON:
//   {"sprites": {"1001": [x, y, width, height], ...},
//    "borders": {"panel": [left, top, right, bottom], ...}}
// with rectangles in the texture's pixels, origin at the image's top-left corner; "borders"
// (optional) gives the nine-slice borders of the sprites that stretch.
class SpriteAtlas {
 public:
  const std::string& name() const { return name_; }
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // The sprite of that name, or null.
  std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  std::vector<std::string> SpriteNames() const;

  // Null with an error line (naming `name`) when the descriptor does not parse or a
  // rectangle leaves the texture.
  static std::shared_ptr<SpriteAtlas> Create(std::string name, std::shared_ptr<Texture> texture,
                                             std::string_view descriptorJson);

 private:
  std::string name_;
  std::shared_ptr<Texture> texture_;
  std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites_;
};

}  // namespace engine
