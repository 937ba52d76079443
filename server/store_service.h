#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server/store_token.h"

struct sqlite3;

namespace pawarena::server {

class HttpListener;

struct StoreServiceOptions {
  std::filesystem::path data_dir = "server-data";
  std::chrono::seconds token_lifetime{24 * 3600};
  // Argon2id at about 10 ms a hash; a hash is made at each store login, never at a game login.
  unsigned long long hash_ops = 2;
  size_t hash_memory = 19u << 20;
};

class StoreServiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The store's own service (a stand-in): store accounts with a password kept only as a slow
// hash, and the access tokens it signs for a successful login. Its signing key is created on
// the first start as "store_signing.key" (mode 0600) in the data folder. Thread-safe.
class StoreService {
 public:
  // Throws StoreServiceError when the key or the account file cannot be read or made.
  explicit StoreService(StoreServiceOptions options);
  ~StoreService();
  StoreService(const StoreService&) = delete;
  StoreService& operator=(const StoreService&) = delete;

  const TokenPublicKey& public_key() const { return public_key_; }

  struct Answer {
    int status = 200;
    std::string body;  // JSON
  };
  // POST /store/login: {"account", "password", "nickname" (optional)}. An account the store has
  // not met is created with that password; otherwise the password must match (else 401). The
  // answer holds "token", "nickname" and "expires".
  Answer Login(std::string_view request, int64_t now);
  // Registers POST /store/login on the listener (before its Start).
  void ServeOn(HttpListener& listener);

 private:
  void LoadOrCreateKey();

  StoreServiceOptions options_;
  TokenPublicKey public_key_{};
  TokenSecretKey secret_key_{};
  std::mutex lock_;
  sqlite3* db_ = nullptr;
};

}  // namespace pawarena::server
