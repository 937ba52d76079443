#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// PNG bytes of an 8-bit RGB (3 channels) or RGBA (4) image, rows top to bottom. The pixel
// data is stored, not compressed: captures are small and this needs no codec library.
std::vector<std::uint8_t> EncodePng(int width, int height, int channels, const std::vector<std::uint8_t>& pixels);

}  // namespace engine
