/*
 * Feeds bytes through an OpenSSL digest context and writes the result as hexadecimal text. The
 * context is readied on construction, takes data over any number of `Update` calls and is finished
 * by `HexDigest`, which must come last and only once per object. `Of` and `OfFile` run that
 * sequence on a local object.
 */
#include "client/content/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <vector>

namespace content {

struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) std::abort();
}

Sha256::~Sha256() = default;

void Sha256::Update(const std::uint8_t* data, std::size_t n) { EVP_DigestUpdate(state_->context, data, n); }

std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest, &length);
  static const char* kHex = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // The high four bits come first: byte 0x3f gives digits 3 and 15, hence "3f".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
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
  // Reading in 64 KiB pieces keeps memory use independent of the file's size.
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      ::close(fd);
      // A read error gives no digest, rather than one of a partial file.
      return std::nullopt;
    }
    digest.Update(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return digest.HexDigest();
}

}  // namespace content
