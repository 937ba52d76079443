#pragma once

#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace engine {

// PNG bytes of a surface (any format SDL_image can save); empty on failure.
std::vector<std::uint8_t> EncodePng(SDL_Surface* surface);

}  // namespace engine
