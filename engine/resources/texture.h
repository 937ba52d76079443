#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// An image as the store holds it: its encoded bytes (PNG) and its pixel size, read from the
// header. The renderer decodes the pixels on first draw and keeps them in `rendererData`.
class Texture {
 public:
  Texture(std::string name, int width, int height, std::vector<std::uint8_t> encoded);

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& encoded() const { return encoded_; }
  // Unique for the run, so a renderer can key its caches without holding the texture.
  std::uint64_t id() const { return id_; }

  // Reads the size from PNG bytes; null (with nothing logged) when they are not a PNG.
  static std::shared_ptr<Texture> FromPng(std::string name, std::vector<std::uint8_t> png);

  mutable std::shared_ptr<void> rendererData;

 private:
  std::string name_;
  int width_;
  int height_;
  std::vector<std::uint8_t> encoded_;
  std::uint64_t id_;
};

}  // namespace engine
