/*
 * Answers store logins: it checks a password against a hash kept in SQLite, creates the account
 * when the name is new, and returns a signed token that expires. The constructor starts libsodium,
 * then loads or makes the signing key, then opens the database, and a login relies on all three.
 * One mutex guards the single database connection. ServeOn ties the login to its HTTP route and
 * supplies the current time, which Login takes as a parameter so that a caller can fix it.
 */
#include "server/store_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <sstream>

#include "server/account_name.h"
#include "server/http_listener.h"
#include "server/server_log.h"

namespace pawarena::server {
namespace {

constexpr const char* kKeyFile = "store_signing.key";
constexpr const char* kAccountFile = "store_accounts.db";
constexpr size_t kMinPassword = 8;
constexpr size_t kMaxPassword = 128;

StoreService::Answer Refuse(int status, const std::string& reason) {
  return {status, nlohmann::json{{"error", reason}}.dump()};
}

// A name for other players' screens that says nothing of the login name.
std::string DefaultNickname() { return "玩家" + std::to_string(100000 + randombytes_uniform(900000)); }

struct Row {
  std::string nickname;
  std::string hash;
};

// Call with the service's lock held. Any step result other than a row comes back as none, errors
// included, so Login treats a failed lookup like an unknown name and relies on its insert and
// second lookup to settle the matter.
std::optional<Row> FindRow(sqlite3* db, const std::string& account) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT nickname, hash FROM store_accounts WHERE name = ?", -1, &s, nullptr);
  sqlite3_bind_text(s, 1, account.data(), static_cast<int>(account.size()), SQLITE_TRANSIENT);
  std::optional<Row> row;
  if (sqlite3_step(s) == SQLITE_ROW) {
    // The text is copied because SQLite's column pointers end with the statement. Both columns are
    // declared NOT NULL, which is why there is no null check.
    row = Row{reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
              reinterpret_cast<const char*>(sqlite3_column_text(s, 1))};
  }
  sqlite3_finalize(s);
  return row;
}

// For statements that return no rows, since only SQLITE_DONE counts as success. Values fill the
// question marks in order. Call with the service's lock held.
bool Execute(sqlite3* db, const char* sql, std::initializer_list<std::string> values) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return false;
  int i = 0;
  // SQLite numbers parameters from 1, hence the increment before use.
  for (const auto& v : values) sqlite3_bind_text(s, ++i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(s);
  sqlite3_finalize(s);
  return rc == SQLITE_DONE;
}

}  // namespace

StoreService::StoreService(StoreServiceOptions options) : options_(std::move(options)) {
  // A later call in the same process returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw StoreServiceError("libsodium cannot start");
  std::error_code ec;
  // The error is not examined here: if the folder is missing afterwards, LoadOrCreateKey cannot
  // create its file and throws.
  std::filesystem::create_directories(options_.data_dir, ec);
  LoadOrCreateKey();
  const auto file = options_.data_dir / kAccountFile;
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK ||
      sqlite3_exec(db_,
                   "PRAGMA journal_mode=WAL; PRAGMA busy_timeout=5000;"
                   "CREATE TABLE IF NOT EXISTS store_accounts (name TEXT PRIMARY KEY, nickname TEXT NOT NULL,"
                   " hash TEXT NOT NULL)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    // SQLite can hand back a connection even when opening fails, and the destructor does not run
    // after a throwing constructor, so it is closed here. The message is copied first because
    // closing frees it.
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreServiceError("store accounts " + file.string() + ": " + why);
  }
}

StoreService::~StoreService() { sqlite3_close(db_); }

void StoreService::LoadOrCreateKey() {
  const auto path = options_.data_dir / kKeyFile;
  std::ifstream in(path);
  if (in) {
    std::string hex;
    std::getline(in, hex);
    // The 64-byte key is stored as 128 hex digits. A file that does not parse stops the start
    // instead of being replaced, since a new key would make the tokens already signed fail
    // verification.
    if (!KeyFromHex(hex, secret_key_.data(), secret_key_.size())) {
      throw StoreServiceError("store signing key " + path.string() + " is unreadable");
    }
    // The public key follows from the secret one, so only the secret is on disk.
    crypto_sign_ed25519_sk_to_pk(public_key_.data(), secret_key_.data());
    return;
  }
  NewTokenKeys(public_key_, secret_key_);
  // O_EXCL makes the call fail if anything already has this name, so a key file that exists but
  // could not be opened above is not overwritten. The mode applies from creation, so the key is
  // not readable by others for even a moment.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const std::string text = KeyHex(secret_key_.data(), secret_key_.size()) + "\n";
  const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  if (!written) throw StoreServiceError("cannot create the store signing key " + path.string());
  LogInfo("store: created a signing key in {}", path.string());
}

StoreService::Answer StoreService::Login(std::string_view request, int64_t now) {
  auto json = nlohmann::json::parse(request, nullptr, /*allow_exceptions=*/false);
  // Bad JSON gives a discarded value, which is not an object, so the type test must come first:
  // indexing it would throw. A missing key reads as null and fails is_string.
  if (!json.is_object() || !json["account"].is_string() || !json["password"].is_string()) {
    return Refuse(400, "account and password needed");
  }
  const std::string account = json["account"].get<std::string>();
  const std::string password = json["password"].get<std::string>();
  // A nickname of another type is treated as if it were left out.
  std::string nickname = json["nickname"].is_string() ? json["nickname"].get<std::string>() : std::string();
  if (!IsValidAccountName(account)) return Refuse(400, "bad account name");
  if (password.size() < kMinPassword || password.size() > kMaxPassword) {
    return Refuse(400, "the password must be 8 to 128 bytes");
  }
  if (!nickname.empty() && !IsValidAccountName(nickname)) return Refuse(400, "bad nickname");

  std::optional<Row> row;
  {
    // Held for the lookup only. Verifying or making a hash is slow, and other logins can use the
    // database meanwhile.
    std::lock_guard hold(lock_);
    row = FindRow(db_, account);
  }
  if (row) {
    // The stored string carries its own salt and cost settings, so changing the options affects
    // new accounts only.
    if (crypto_pwhash_str_verify(row->hash.c_str(), password.data(), password.size()) != 0) {
      return Refuse(401, "wrong account or password");
    }
    if (!nickname.empty() && nickname != row->nickname) {
      std::lock_guard hold(lock_);
      Execute(db_, "UPDATE store_accounts SET nickname = ? WHERE name = ?", {nickname, account});
    } else {
      nickname = row->nickname;
    }
  } else {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), options_.hash_ops, options_.hash_memory) != 0) {
      return Refuse(503, "out of memory");
    }
    if (nickname.empty()) nickname = DefaultNickname();
    std::lock_guard hold(lock_);
    // Two first logins of one name at once: the first one's password stands.
    Execute(db_, "INSERT OR IGNORE INTO store_accounts (name, nickname, hash) VALUES (?, ?, ?)",
            {account, nickname, hash});
    // The insert reports success even when it was ignored, so the row is read back to learn whose
    // it is. Each hash has a random salt, so a different string means another login stored its row
    // first. This login then needs that row's password, and takes its nickname.
    row = FindRow(db_, account);
    if (!row) return Refuse(503, "store accounts unavailable");
    if (row->hash != hash) {
      if (crypto_pwhash_str_verify(row->hash.c_str(), password.data(), password.size()) != 0) {
        return Refuse(401, "wrong account or password");
      }
      nickname = row->nickname;
    } else {
      LogInfo("store: new account {}", account);
    }
  }
  // With the default lifetime of 24 hours, a login at 1800000000 expires at 1800086400.
  const TokenClaims claims{account, nickname, now + options_.token_lifetime.count()};
  return {200,
          nlohmann::json{{"token", SignToken(claims, secret_key_)}, {"nickname", nickname}, {"expires", claims.expires}}
              .dump()};
}

void StoreService::ServeOn(HttpListener& listener) {
  // The handler keeps a pointer to this service, so the service must outlive the listener's use of
  // the route.
  listener.Route("POST", "/store/login", HttpListener::Access::Public, [this](const HttpRequest& request) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto answer = Login(request.body, now);
    return HttpResponse{answer.status, "application/json", std::move(answer.body)};
  });
}

}  // namespace pawarena::server
