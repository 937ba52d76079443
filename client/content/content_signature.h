#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace content {

// Ed25519 signatures of published manifests (libsodium). Keys and signatures travel as
// lowercase hexadecimal text: a public key is 64 digits, a secret key 128, a signature 128;
// surrounding white space is ignored.
class ContentSignature {
 public:
  struct KeyPair {
    std::string secretHex;
    std::string publicHex;
  };
  static KeyPair Generate();
  // The signature text of `message`, or nothing when `secretHex` is no secret key.
  static std::optional<std::string> Sign(std::string_view message, std::string_view secretHex);
  // `signature` is a valid signature of `message` by `publicHex`.
  static bool Verify(std::string_view message, std::string_view signature, std::string_view publicHex);
  static bool IsPublicKey(std::string_view publicHex);
};

}  // namespace content
