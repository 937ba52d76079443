/*
 * Queues named images, lays them out on shelves in one sheet, and saves the sheet as a PNG with a
 * JSON index beside it. The calls go Add, then Pack, then Write: Add only stores images in items_,
 * Pack gives them positions, draws sheet_ and refills packed_, and Write reads nothing but those
 * two results. An image added after Pack stays out of the output until Pack runs again.
 */
#include "tools/artgen/atlas_builder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>

namespace artgen {
namespace {
constexpr int kGap = 2;
}

bool AtlasBuilder::Add(const std::string& spriteName, Canvas image, Border border) {
  for (const auto& item : items_) {
    if (item.first.name == spriteName) return false;
  }
  PackedSprite s;
  s.name = spriteName;
  s.w = image.width();
  s.h = image.height();
  s.border = border;
  items_.emplace_back(std::move(s), std::move(image));
  return true;
}

void AtlasBuilder::Pack() {
  long area = 0;
  int widest = 1;
  for (const auto& item : items_) {
    area += static_cast<long>(item.first.w + kGap) * (item.first.h + kGap);
    widest = std::max(widest, item.first.w + kGap);
  }
  // The side of a square holding the total area, plus a tenth for waste. Four 62 x 62 sprites
  // count as 64 x 64 each: 16384, root 128, width 141, so two fit on a shelf and the sheet is 126
  // high.
  const int sheetWidth = std::max(widest, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(area)) * 1.1)));

  std::vector<std::size_t> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts indices, not items_, so packed_ keeps the order of Add; the stable sort makes equal
  // heights lay out the same way each run.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return items_[a].first.h > items_[b].first.h; });
  int x = 0, y = 0, shelf = 0;
  for (std::size_t i : order) {
    PackedSprite& s = items_[i].first;
    // The sheet is at least as wide as the widest sprite, so a sprite at x = 0 fits and no shelf
    // stays empty.
    if (x + s.w > sheetWidth) {
      x = 0;
      y += shelf + kGap;
      shelf = 0;
    }
    s.x = x;
    s.y = y;
    x += s.w + kGap;
    shelf = std::max(shelf, s.h);
  }
  sheet_ = Canvas(sheetWidth, std::max(1, y + shelf));
  packed_.clear();
  for (const auto& [sprite, image] : items_) {
    for (int py = 0; py < image.height(); ++py) {
      for (int px = 0; px < image.width(); ++px) sheet_.Set(sprite.x + px, sprite.y + py, image.At(px, py));
    }
    packed_.push_back(sprite);
  }
}

bool AtlasBuilder::Write(const std::string& folder, std::string* error) const {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string base = folder + "/" + name_;
  if (!sheet_.SavePng(base + ".png", error)) return false;
  nlohmann::ordered_json doc;
  doc["image"] = name_ + ".png";
  doc["width"] = sheet_.width();
  doc["height"] = sheet_.height();
  auto& sprites = doc["sprites"] = nlohmann::ordered_json::object();
  // Kept apart from doc until the loop ends: ordered_json stores members in a vector, so a new key
  // in doc could move the object that sprites refers to.
  nlohmann::ordered_json borders = nlohmann::ordered_json::object();
  for (const PackedSprite& s : packed_) {
    sprites[s.name] = {s.x, s.y, s.w, s.h};
    const Border& b = s.border;
    if (b.left || b.top || b.right || b.bottom) borders[s.name] = {b.left, b.top, b.right, b.bottom};
  }
  if (!borders.empty()) doc["borders"] = std::move(borders);
  std::ofstream out(base + ".json", std::ios::trunc);
  out << doc.dump() << "\n";
  if (!out) {
    if (error) *error = "cannot write " + base + ".json";
    return false;
  }
  return true;
}

}  // namespace artgen
