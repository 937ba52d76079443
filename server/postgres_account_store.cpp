/*
 * Keeps accounts, owned cosmetics and session claims in PostgreSQL, so that several game servers
 * can share them. The constructor brings the schema up to date; after that each call borrows a
 * pooled connection and runs prepared statements by name. Single wraps calls that need one
 * statement, Transaction those that need several, and the two differ in what they may repeat after
 * a lost connection. Rules that must hold between servers, such as enough points or ownership, are
 * enforced in the SQL and by row locks, not in memory.
 */
#include "server/postgres_account_store.h"

#include <libpq-fe.h>

#include <random>

#include "server/postgres_session_watch.h"

namespace pawarena::server {
namespace {

constexpr const char* kBegin = "BEGIN";
// For writes whose loss in a crash costs nothing: a new account holds only the starter set, and
// any later durable commit carries it to disk with it (the log is written in order).
constexpr const char* kBeginLight = "BEGIN; SET LOCAL synchronous_commit TO off";

// Each schema version's statements, applied in order once; the index + 1 is the version.
const std::vector<std::vector<const char*>> kMigrations = {
    {
        "CREATE TABLE accounts ("
        " id bigserial PRIMARY KEY,"
        " name text NOT NULL UNIQUE,"
        " points bigint NOT NULL DEFAULT 0 CHECK (points >= 0),"
        " curbg bigint NOT NULL DEFAULT 0,"
        " curhat bigint NOT NULL DEFAULT 0)",
        "CREATE TABLE owned ("
        " account_id bigint NOT NULL REFERENCES accounts(id),"
        " kind integer NOT NULL,"
        " item bigint NOT NULL,"
        " seq bigserial,"
        " PRIMARY KEY (account_id, kind, item))",
        // Unlogged: sessions mean nothing after a crash of the database, and claims cost no flush.
        "CREATE UNLOGGED TABLE sessions ("
        " account_id bigint PRIMARY KEY,"
        " server text NOT NULL,"
        " claim bigint NOT NULL,"
        " since timestamptz NOT NULL DEFAULT now())",
        "CREATE SEQUENCE session_claims",
    },
};

// Run looks statements up by these names. In "create", a name already taken makes the first insert
// return no row, so the second adds no starter items either. In "find", the left join gives an
// account that owns nothing one row with a null kind and item.
const std::vector<PgStatement> kStatements = {
    {"find",
     "SELECT a.id, a.name, a.points, a.curbg, a.curhat, o.kind, o.item FROM accounts a"
     " LEFT JOIN owned o ON o.account_id = a.id WHERE a.name = $1 ORDER BY o.seq"},
    {"create",
     "WITH a AS (INSERT INTO accounts (name, points, curbg, curhat) VALUES ($1, $2, $3, $4)"
     " ON CONFLICT (name) DO NOTHING RETURNING id)"
     " INSERT INTO owned (account_id, kind, item)"
     " SELECT a.id, v.kind, v.item FROM a, (VALUES (1, $3::bigint), (2, $4::bigint)) AS v(kind, item)"},
    {"add_points", "UPDATE accounts SET points = GREATEST(0, points + $2) WHERE id = $1 RETURNING points"},
    {"lock_points", "SELECT points FROM accounts WHERE id = $1 FOR UPDATE"},
    {"owns", "SELECT 1 FROM owned WHERE account_id = $1 AND kind = $2 AND item = $3"},
    {"spend", "UPDATE accounts SET points = points - $2 WHERE id = $1 AND points >= $2"},
    {"own", "INSERT INTO owned (account_id, kind, item) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING"},
    {"wear_bg",
     "UPDATE accounts SET curbg = $2 WHERE id = $1"
     " AND EXISTS (SELECT 1 FROM owned WHERE account_id = $1 AND kind = 1 AND item = $2)"},
    {"wear_hat",
     "UPDATE accounts SET curhat = $2 WHERE id = $1"
     " AND ($2 = 0 OR EXISTS (SELECT 1 FROM owned WHERE account_id = $1 AND kind = 2 AND item = $2))"},
    // The claim number is drawn after the row lock is held, so the last claim to commit is the
    // highest; the NOTIFY goes out when it commits.
    {"claim",
     "WITH c AS (INSERT INTO sessions (account_id, server, claim) VALUES ($1, $2, nextval('session_claims'))"
     " ON CONFLICT (account_id) DO UPDATE SET server = EXCLUDED.server, claim = nextval('session_claims'),"
     " since = now() RETURNING claim)"
     " SELECT claim, pg_notify('pawarena_sessions', claim::text || ' ' || $1::text || ' ' || $2) FROM c"},
    {"release", "DELETE FROM sessions WHERE account_id = $1 AND claim = $2"},
    {"sessions", "SELECT account_id, claim, server FROM sessions WHERE account_id = ANY($1::bigint[])"},
};

// Sixteen hex digits drawn anew for each store object; session claims carry them to show which
// server holds an account.
std::string RandomServerId() {
  std::random_device random;
  std::uniform_int_distribution<uint32_t> digit(0, 15);
  std::string id;
  for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[digit(random)];
  return id;
}

void CheckName(const std::string& name) {
  // Text parameters end at a zero byte; such a name would land on another row.
  if (name.find('\0') != std::string::npos) throw AccountStoreError("account name holds a zero byte");
}

// libpq gives a NULL as an empty string, on which stoll throws, so columns that may be null are
// tested with PQgetisnull first.
int64_t Int(PGresult* r, int row, int column) { return std::stoll(PQgetvalue(r, row, column)); }

}  // namespace

PostgresAccountStore::PostgresAccountStore(const AccountStoreOptions& options)
    : options_(options),
      server_id_(RandomServerId()),
      pool_(options.url, options.pool_size, options.pool_wait, kStatements) {
  // Runs before any caller can borrow a pooled connection, whose prepared statements need the
  // tables to exist.
  Migrate();
}

// Runs fn on a pooled connection, and a second time if the connection broke with at most one
// statement sent. So fn should hold a single statement, as each caller's does: after two, the
// first may already have taken effect.
template <typename Fn>
auto PostgresAccountStore::Single(Fn fn) -> decltype(fn(std::declval<PgConnection&>())) {
  auto lease = pool_.Acquire();
  for (int attempt = 0;; ++attempt) {
    lease->Ensure();
    try {
      return fn(*lease);
    } catch (const AccountStoreError&) {
      // A connection the database closed (a restart) fails its first statement before it runs.
      if (attempt > 0 || !lease->broken() || lease->sent() > 1) throw;
      // Starts the count afresh for the second attempt; Ensure at the top of the loop then sees to
      // the connection.
      lease->ResetSent();
    }
  }
}

// Runs fn between begin and COMMIT, and returns its result only once the commit has succeeded.
// Only the begin is tried again: if the connection breaks during COMMIT, nobody knows whether it
// took effect, and a repeated AddPoints could count twice.
template <typename Fn>
auto PostgresAccountStore::Transaction(const char* begin, Fn fn) -> decltype(fn(std::declval<PgConnection&>())) {
  auto lease = pool_.Acquire();
  for (int attempt = 0;; ++attempt) {
    lease->Ensure();
    try {
      lease->Command(begin);
    } catch (const AccountStoreError&) {
      if (attempt > 0 || !lease->broken()) throw;
      lease->ResetSent();
      continue;
    }
    try {
      auto result = fn(*lease);
      lease->Command("COMMIT");
      return result;
    } catch (const AccountStoreError&) {
      // A connection that still works goes back to the pool, so its failed transaction must be
      // ended first or the next borrower would inherit it. An error from the rollback is dropped
      // so that the throw below passes on the first one.
      if (!lease->broken()) {
        try {
          lease->Command("ROLLBACK");
        } catch (const AccountStoreError&) {
        }
      }
      throw;
    }
  }
}

void PostgresAccountStore::Migrate() {
  // Its own connection: the pool's prepare statements on tables this may have to create.
  static const std::vector<PgStatement> kNone;
  PgConnection c(options_.url, kNone);
  c.Ensure();
  // One transaction covers all the steps. PostgreSQL can roll back table creation too, so a
  // failure leaves the old schema whole; the advisory lock ends with the transaction.
  c.Command("BEGIN");
  try {
    // Servers starting together take turns; the second finds the schema current.
    c.Command("SELECT pg_advisory_xact_lock(7316001)");
    c.Command("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
    PgResult current = c.Command("SELECT max(version) FROM schema_version");
    // max() over an empty table still gives one row, holding NULL; that is a new database and
    // counts as version 0.
    const int version = PQgetisnull(current.get(), 0, 0) ? 0 : std::stoi(PQgetvalue(current.get(), 0, 0));
    if (version > kSchemaVersion) {
      throw AccountStoreError("the database's schema version " + std::to_string(version) +
                              " is newer than this server's " + std::to_string(kSchemaVersion));
    }
    // From version 0 the first step is kMigrations[0], which leads to version 1. The list needs an
    // entry for each version up to kSchemaVersion.
    for (int v = version; v < kSchemaVersion; ++v) {
      for (const char* sql : kMigrations[v]) c.Command(sql);
    }
    if (version < kSchemaVersion) {
      // Replaces whatever was there, so the table keeps a single row.
      c.Command("DELETE FROM schema_version");
      c.Command(("INSERT INTO schema_version (version) VALUES (" + std::to_string(kSchemaVersion) + ")").c_str());
    }
    c.Command("COMMIT");
  } catch (const AccountStoreError&) {
    if (!c.broken()) c.Command("ROLLBACK");
    throw;
  }
}

// Takes the connection from its caller, so Create can read the new row inside its own transaction.
std::optional<Account> PostgresAccountStore::FindOn(PgConnection& c, const std::string& name) {
  PgResult r = c.Run("find", {name.c_str()});
  const int rows = PQntuples(r.get());
  if (rows == 0) return std::nullopt;
  Account account;
  account.id = Int(r.get(), 0, 0);
  account.name = PQgetvalue(r.get(), 0, 1);
  account.points = static_cast<uint32_t>(Int(r.get(), 0, 2));
  account.curbg = static_cast<uint32_t>(Int(r.get(), 0, 3));
  account.curhat = static_cast<uint32_t>(Int(r.get(), 0, 4));
  // Each row repeats the account's columns and adds one item: two backgrounds and a hat come as
  // three rows, in the order they were acquired.
  for (int row = 0; row < rows; ++row) {
    if (PQgetisnull(r.get(), row, 5)) continue;
    const auto item = static_cast<uint32_t>(Int(r.get(), row, 6));
    (Int(r.get(), row, 5) == 1 ? account.backgrounds : account.hats).push_back(item);
  }
  return account;
}

std::optional<Account> PostgresAccountStore::Find(const std::string& name) {
  CheckName(name);
  return Single([&](PgConnection& c) { return FindOn(c, name); });
}

Account PostgresAccountStore::Create(const std::string& name) {
  CheckName(name);
  const auto& s = options_.starter;
  const std::string points = std::to_string(s.points), bg = std::to_string(s.background), hat = std::to_string(s.hat);
  return Transaction(kBeginLight, [&](PgConnection& c) {
    c.Run("create", {name.c_str(), points.c_str(), bg.c_str(), hat.c_str()});
    // If the name already existed, the insert did nothing and this returns that account as it is,
    // with its own points and items. Two servers creating the same name therefore end up with the
    // same account.
    std::optional<Account> account = FindOn(c, name);
    if (!account) throw AccountStoreError("account insert: the new row is not there");
    return *account;
  });
}

uint32_t PostgresAccountStore::AddPoints(int64_t account_id, int64_t delta) {
  const std::string id = std::to_string(account_id), by = std::to_string(delta);
  return Transaction(kBegin, [&](PgConnection& c) {
    PgResult r = c.Run("add_points", {id.c_str(), by.c_str()});
    // The SQL stops at zero: 5 points and a delta of -8 leave 0. An unknown account also gives 0,
    // so the result does not tell the two apart.
    return PQntuples(r.get()) == 0 ? 0u : static_cast<uint32_t>(Int(r.get(), 0, 0));
  });
}

AccountStore::Purchase PostgresAccountStore::Buy(int64_t account_id, int kind, uint32_t item, uint32_t cost) {
  const std::string id = std::to_string(account_id), k = std::to_string(kind), i = std::to_string(item),
                    price = std::to_string(cost);
  return Transaction(kBegin, [&](PgConnection& c) {
    // The row lock makes a second buyer of the same account wait for this one's commit.
    PgResult points = c.Run("lock_points", {id.c_str()});
    if (PQntuples(points.get()) == 0) throw AccountStoreError("purchase: no account " + id);
    // Asked before the price, so a player who owns the item hears that even when short of points.
    if (PQntuples(c.Run("owns", {id.c_str(), k.c_str(), i.c_str()}).get()) > 0) return Purchase::AlreadyOwned;
    // Refusals return normally and so commit, which is harmless because nothing has been written
    // yet.
    if (Int(points.get(), 0, 0) < static_cast<int64_t>(cost)) return Purchase::NotEnoughPoints;
    PgResult spent = c.Run("spend", {id.c_str(), price.c_str()});
    // The statement checks the balance itself and changes no row when it is too low. The item is
    // added only after exactly one row was charged, and both become visible with the same commit.
    if (std::string(PQcmdTuples(spent.get())) != "1") return Purchase::NotEnoughPoints;
    c.Run("own", {id.c_str(), k.c_str(), i.c_str()});
    return Purchase::Bought;
  });
}

bool PostgresAccountStore::Wear(int64_t account_id, int kind, uint32_t item) {
  const std::string id = std::to_string(account_id), i = std::to_string(item);
  return Single([&](PgConnection& c) {
    // Ownership is tested inside the update, so no separate read is needed. No row changes, and
    // the answer is false, for an item not owned or an unknown account; hat 0 needs no ownership,
    // background 0 does.
    PgResult r = c.Run(kind == 1 ? "wear_bg" : "wear_hat", {id.c_str(), i.c_str()});
    return std::string(PQcmdTuples(r.get())) == "1";
  });
}

// Takes the account for this server, replacing any earlier claim. The caller must keep the number
// returned, since ReleaseSession needs it.
uint64_t PostgresAccountStore::ClaimSession(int64_t account_id) {
  const std::string id = std::to_string(account_id);
  return Single([&](PgConnection& c) {
    PgResult r = c.Run("claim", {id.c_str(), server_id_.c_str()});
    return static_cast<uint64_t>(Int(r.get(), 0, 0));
  });
}

// Deletes the session only while this claim is still the current one. If claim 7 was replaced by
// another server's claim 8, a late release of 7 matches no row and the newer session stays.
void PostgresAccountStore::ReleaseSession(int64_t account_id, uint64_t claim) {
  const std::string id = std::to_string(account_id), n = std::to_string(claim);
  Single([&](PgConnection& c) { return c.Run("release", {id.c_str(), n.c_str()}); });
}

std::vector<SessionClaim> PostgresAccountStore::Sessions(const std::vector<int64_t>& account_ids) {
  std::string ids = "{";
  // Builds an array literal such as {3,8,12}; a length above 1 means an id is already there and a
  // comma is due. With no ids it stays {}, which matches no rows.
  for (int64_t id : account_ids) ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
  ids += "}";
  return Single([&](PgConnection& c) {
    PgResult r = c.Run("sessions", {ids.c_str()});
    std::vector<SessionClaim> out;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
      out.push_back({Int(r.get(), row, 0), static_cast<uint64_t>(Int(r.get(), row, 1)), PQgetvalue(r.get(), row, 2)});
    }
    return out;
  });
}

std::unique_ptr<StoreWatch> PostgresAccountStore::WatchSessions(std::function<void(const SessionClaim&)> claimed,
                                                                std::function<void()> back) {
  // Given the database address and not a lease, so the watch does not hold one of the pool's
  // connections for as long as it lives.
  return std::make_unique<PostgresSessionWatch>(options_.url, options_.reconnect_interval, std::move(claimed),
                                                std::move(back));
}

}  // namespace pawarena::server
