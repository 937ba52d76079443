#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace content_build {

// The publisher's key files: hexadecimal text (ContentSignature), the secret one readable by
// its owner only. Creates the pair unless both files exist; false (reason in `error`) when
// they cannot be written or only one of them exists.
bool EnsureKeyPair(const std::filesystem::path& secretFile, const std::filesystem::path& publicFile, bool* created,
                   std::string* error);
std::optional<std::string> ReadKey(const std::filesystem::path& file, std::string* error);

// The signature file of a manifest: its path + ".sig".
std::filesystem::path SignaturePath(const std::filesystem::path& manifest);
// Writes the signature of the manifest file's exact bytes beside it.
bool SignManifest(const std::filesystem::path& manifest, const std::string& secretHex, std::string* error);
// The manifest file's signature verifies against `publicHex`.
bool VerifyManifest(const std::filesystem::path& manifest, const std::string& publicHex, std::string* error);

}  // namespace content_build
