/*
 * Signs and verifies text with libsodium's detached signatures, converting keys and signatures
 * between hexadecimal text and bytes at the edges. Generate, Sign and Verify first make sure the
 * library is initialised. Input from callers passes through FromHex, which fixes the exact length
 * before libsodium reads the buffer.
 */
#include "client/content/content_signature.h"

#include <sodium.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace content {
namespace {

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // sodium_init gives 1 when the library is already initialised, so only a negative result is a
    // failure.
    if (sodium_init() < 0) std::abort();
  });
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::vector<unsigned char>> FromHex(std::string_view text, std::size_t bytes) {
  text = Trim(text);
  // Two digits make a byte, so a 32-byte key needs exactly 64 digits after trimming.
  if (text.size() != bytes * 2) return std::nullopt;
  std::vector<unsigned char> out(bytes);
  std::size_t written = 0;
  // Text of the right length with a character that is no hex digit is refused here, never returned
  // half decoded.
  if (sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, nullptr) != 0 ||
      written != bytes) {
    return std::nullopt;
  }
  return out;
}

std::string ToHex(const unsigned char* bytes, std::size_t n) {
  // sodium_bin2hex also writes a terminating zero, which needs the extra character and is removed
  // again below.
  std::string text(n * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, n);
  text.pop_back();
  return text;
}

}  // namespace

ContentSignature::KeyPair ContentSignature::Generate() {
  InitOnce();
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  KeyPair pair{ToHex(sk, sizeof sk), ToHex(pk, sizeof pk)};
  // The text copy must be made before the key bytes are wiped.
  sodium_memzero(sk, sizeof sk);
  return pair;
}

std::optional<std::string> ContentSignature::Sign(std::string_view message, std::string_view secretHex) {
  InitOnce();
  auto sk = FromHex(secretHex, crypto_sign_SECRETKEYBYTES);
  if (!sk) return std::nullopt;
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       sk->data());
  sodium_memzero(sk->data(), sk->size());
  return ToHex(signature, sizeof signature);
}

bool ContentSignature::Verify(std::string_view message, std::string_view signature, std::string_view publicHex) {
  InitOnce();
  auto pk = FromHex(publicHex, crypto_sign_PUBLICKEYBYTES);
  auto sig = FromHex(signature, crypto_sign_BYTES);
  // A malformed key or signature ends the test here, before either empty optional is dereferenced.
  return pk && sig &&
         crypto_sign_verify_detached(sig->data(), reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), pk->data()) == 0;
}

// Tests the form only: the right number of hex digits.
bool ContentSignature::IsPublicKey(std::string_view publicHex) {
  return FromHex(publicHex, crypto_sign_PUBLICKEYBYTES).has_value();
}

}  // namespace content
