#pragma once

#include <string>
#include <vector>

#include "tools/sfxgen/synth.h"

namespace sfxgen {

constexpr int kSampleRate = 22050;

struct ClipInfo {
  std::string name;  // the clip's name under "Audio/"
  bool loop;         // music: joins itself seamlessly
};

// Every clip the game plays, in a fixed order.
const std::vector<ClipInfo>& Clips();

// Synthesises one clip; an unknown name gives an empty buffer.
std::vector<std::int16_t> RenderClip(const std::string& name);

}  // namespace sfxgen
