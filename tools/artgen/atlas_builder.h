#pragma once

#include <string>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

// Nine-slice borders in pixels (left, top, right, bottom); all zero for a plain sprite.
struct Border {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct PackedSprite {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;  // pixels, origin at the image's top left
  Border border;
};

// Packs named images into one sheet and writes NAME.png and NAME.json:
//   {"image": "NAME.png", "width": W, "height": H,
//    "sprites": {"1001": [x, y, width, height], ...},
//    "borders": {"panel": [left, top, right, bottom], ...}}
// Rectangles are in pixels from the image's top-left corner; "borders" lists the nine-slice
// sprites only.
class AtlasBuilder {
 public:
  explicit AtlasBuilder(std::string name) : name_(std::move(name)) {}

  // False when the name is already taken (the first image stays).
  bool Add(const std::string& spriteName, Canvas image, Border border = {});
  // Lays the sprites out on shelves, tallest first, 2 px apart so filtering never bleeds.
  void Pack();
  bool Write(const std::string& folder, std::string* error) const;

  const std::string& name() const { return name_; }
  const std::vector<PackedSprite>& sprites() const { return packed_; }
  const Canvas& sheet() const { return sheet_; }

 private:
  std::string name_;
  std::vector<std::pair<PackedSprite, Canvas>> items_;
  std::vector<PackedSprite> packed_;
  Canvas sheet_;
};

}  // namespace artgen
