/*
 * Creates and reads the publisher's key files, and signs and verifies manifests with them. Keys
 * are stored as a line of text that ReadKey trims again, and a signature lies beside its manifest
 * under the path SignaturePath gives, which is how signing and verifying find the same file.
 * Failures return false or an empty optional with the reason in the caller's string.
 */
#include "tools/content/content_signing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "client/content/content_signature.h"
#include "client/content/ko_asset_helper.h"

namespace content_build {
namespace {

namespace fs = std::filesystem;

// Returns false so that callers can report and leave in one statement; a null `error` drops the
// reason.
bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

bool WriteNew(const fs::path& file, const std::string& text, mode_t mode, std::string* error) {
  // O_EXCL makes the call fail when the name already exists, so a key is never overwritten. The
  // mode applies from creation, leaving no moment when the secret has wider permissions.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return Fail(error, "cannot create " + file.string() + ": " + std::strerror(errno));
  const std::string line = text + "\n";
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // The close comes first in the condition so that the descriptor is released even after a failed
  // or short write.
  if (::close(fd) != 0 || !ok) return Fail(error, "cannot write " + file.string());
  return true;
}

}  // namespace

bool EnsureKeyPair(const fs::path& secretFile, const fs::path& publicFile, bool* created, std::string* error) {
  std::error_code ec;
  const bool haveSecret = fs::exists(secretFile, ec);
  const bool havePublic = fs::exists(publicFile, ec);
  *created = false;
  if (haveSecret && havePublic) return true;
  if (haveSecret || havePublic) {
    return Fail(error, "only one of " + secretFile.string() + " and " + publicFile.string() + " exists");
  }
  // The error code is not looked at here: if the folder is missing after this, creating the file
  // fails and gives the reason. A bare file name has no parent to create.
  if (secretFile.has_parent_path()) fs::create_directories(secretFile.parent_path(), ec);
  if (publicFile.has_parent_path()) fs::create_directories(publicFile.parent_path(), ec);
  const auto pair = content::ContentSignature::Generate();
  if (!WriteNew(secretFile, pair.secretHex, 0600, error)) return false;
  if (!WriteNew(publicFile, pair.publicHex, 0644, error)) return false;
  *created = true;
  return true;
}

// Trailing whitespace is removed, so "ab12\n" gives "ab12"; a file of nothing but whitespace gives
// an empty string, not an empty optional.
std::optional<std::string> ReadKey(const fs::path& file, std::string* error) {
  auto text = content::KoAssetHelper::ReadFile(file);
  if (!text) {
    Fail(error, file.string() + " cannot be read");
    return std::nullopt;
  }
  while (!text->empty() && std::isspace(static_cast<unsigned char>(text->back()))) text->pop_back();
  return text;
}

fs::path SignaturePath(const fs::path& manifest) { return fs::path(manifest.string() + ".sig"); }

bool SignManifest(const fs::path& manifest, const std::string& secretHex, std::string* error) {
  auto text = content::KoAssetHelper::ReadFile(manifest);
  if (!text) return Fail(error, manifest.string() + " cannot be read");
  auto signature = content::ContentSignature::Sign(*text, secretHex);
  if (!signature) return Fail(error, "the signing key is not an Ed25519 secret key");
  // The newline is part of the signature file and VerifyManifest passes it on untrimmed, so Verify
  // has to accept it.
  return content::KoAssetHelper::WriteFileAtomic(SignaturePath(manifest), *signature + "\n", error);
}

bool VerifyManifest(const fs::path& manifest, const std::string& publicHex, std::string* error) {
  auto text = content::KoAssetHelper::ReadFile(manifest);
  auto signature = content::KoAssetHelper::ReadFile(SignaturePath(manifest));
  if (!text || !signature) return Fail(error, manifest.string() + " or its signature cannot be read");
  if (!content::ContentSignature::Verify(*text, *signature, publicHex)) {
    return Fail(error, manifest.string() + " is not signed by this key");
  }
  return true;
}

}  // namespace content_build
