#include "client/content/sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace content {

Sha256::Sha256() {
  if (sodium_init() < 0) std::abort();
  crypto_hash_sha256_init(&state_);
}

void Sha256::Update(const std::uint8_t* data, std::size_t n) { crypto_hash_sha256_update(&state_, data, n); }

std::string Sha256::HexDigest() {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state_, digest);
  std::string text(sizeof digest * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), digest, sizeof digest);
  text.pop_back();
  return text;
}

std::string Sha256::Of(const std::string& bytes) {
  Sha256 digest;
  digest.Update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return digest.HexDigest();
}

std::optional<std::string> Sha256::OfFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Sha256 digest;
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    digest.Update(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return digest.HexDigest();
}

}  // namespace content
