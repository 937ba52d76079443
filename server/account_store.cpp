#include "server/account_store.h"

#include "server/postgres_account_store.h"
#include "server/sqlite_account_store.h"

namespace pawarena::server {

std::unique_ptr<AccountStore> OpenAccountStore(const AccountStoreOptions& options) {
  const std::string& url = options.url;
  if (url.empty()) return std::make_unique<SqliteAccountStore>(options.data_dir / "accounts.db", options.starter);
  if (url.rfind("sqlite:", 0) == 0) {
    const std::string path = url.substr(7);
    if (path.empty()) throw AccountStoreError("--database sqlite:PATH needs a path");
    return std::make_unique<SqliteAccountStore>(path, options.starter);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresAccountStore>(options);
  }
  // Only the scheme: the rest may hold a password.
  const std::string scheme = url.substr(0, std::min(url.find(':'), size_t{16}));
  throw AccountStoreError("--database of an unknown kind (\"" + scheme +
                          "...\"): give sqlite:PATH or postgresql://USER@HOST/DATABASE");
}

}  // namespace pawarena::server
