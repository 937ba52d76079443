#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace content {

// An incremental SHA-256 digest (OpenSSL's libcrypto, which uses the processor's SHA
// instructions where it has them), as 64 lowercase hexadecimal digits.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(const std::uint8_t* data, std::size_t n);
  std::string HexDigest();

  static std::string Of(const std::string& bytes);
  static std::optional<std::string> OfFile(const std::filesystem::path& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace content
