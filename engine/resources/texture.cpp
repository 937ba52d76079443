/*
 * Creates textures from PNG bytes by reading only the header, and derives the sprite rectangles
 * that depend on a texture's size. The encoded bytes are passed on whole, with no pixel decoded
 * here.
 */
#include "engine/resources/texture.h"

#include <atomic>

#include "engine/resources/sprite.h"

namespace engine {
namespace {

// Atomic, so textures made on different threads still get different ids.
std::atomic<std::uint64_t> g_nextTextureId{1};

// Most significant byte first: 00 00 01 00 gives 256. Widening before the shift keeps the top byte
// out of a signed int's sign bit.
std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

Texture::Texture(std::string name, int width, int height, std::vector<std::uint8_t> encoded)
    : name_(std::move(name)), width_(width), height_(height), encoded_(std::move(encoded)), id_(g_nextTextureId++) {}

std::shared_ptr<Texture> Texture::FromPng(std::string name, std::vector<std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (png.size() < 24) return nullptr;
  for (int i = 0; i < 8; ++i) {
    if (png[i] != kSignature[i]) return nullptr;
  }
  // The signature fills bytes 0 to 7 and the chunk length 8 to 11, which puts the type at 12.
  if (png[12] != 'I' || png[13] != 'H' || png[14] != 'D' || png[15] != 'R') return nullptr;
  const std::uint32_t width = BigEndian32(&png[16]);
  const std::uint32_t height = BigEndian32(&png[20]);
  if (width == 0 || height == 0 || width > (1u << 16) || height > (1u << 16)) return nullptr;
  return std::make_shared<Texture>(std::move(name), static_cast<int>(width), static_cast<int>(height), std::move(png));
}

Rect Sprite::uv() const {
  const float w = texture_ ? static_cast<float>(texture_->width()) : 1.0f;
  const float h = texture_ ? static_cast<float>(texture_->height()) : 1.0f;
  // With x 32 in a texture 128 wide, the result is 0.25. Without a texture the divisor is 1 and
  // the pixel values come back unchanged.
  return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

std::shared_ptr<Sprite> Sprite::Whole(std::shared_ptr<Texture> texture) {
  if (!texture) return nullptr;
  Rect r{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  std::string name = texture->name();
  return std::make_shared<Sprite>(std::move(name), std::move(texture), r);
}

}  // namespace engine
