#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace content {

// The MD5 digest of the bytes as 32 lowercase hexadecimal digits (RFC 1321).
std::string Md5Hex(const std::vector<std::uint8_t>& bytes);
std::optional<std::string> Md5OfFile(const std::filesystem::path& path);

}  // namespace content
