#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sfxgen {

// 16-bit PCM, mono. The bytes depend only on the samples, so a clip is the same file on every build.
std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples, int sampleRate);
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace sfxgen
