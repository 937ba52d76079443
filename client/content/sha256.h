#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <sodium.h>

namespace content {

// An incremental SHA-256 digest (libsodium), as 64 lowercase hexadecimal digits.
class Sha256 {
 public:
  Sha256();
  void Update(const std::uint8_t* data, std::size_t n);
  std::string HexDigest();

  static std::string Of(const std::string& bytes);
  static std::optional<std::string> OfFile(const std::filesystem::path& path);

 private:
  crypto_hash_sha256_state state_;
};

}  // namespace content
