/*
 * Runs a PostgreSQL server for tests by starting initdb and pg_ctl as child processes, and uses
 * libpq to create databases on it. Create makes the folder, fills it and starts the server, while
 * Attach adopts one that is already up. Data, logs and socket share that one folder, so its path
 * is enough to build a URL. Two flags steer the end: running_ decides whether Stop has work to do,
 * and owned_ whether the destructor cleans up.
 */
#include "server/postgres_cluster.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace pawarena::server {
namespace {

const std::string kBin = PAWARENA_POSTGRES_BIN;

// A file that cannot be opened reads as empty, so an error message can include a log that was
// never written.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RandomHex(int digits) {
  std::random_device random;
  std::string out;
  for (int i = 0; i < digits; ++i) out += "0123456789abcdef"[random() % 16];
  return out;
}

}  // namespace

std::unique_ptr<PostgresCluster> PostgresCluster::Create(bool durable) {
  // mkdtemp replaces the X's in place, so this has to be a writable array; afterwards it holds the
  // real path.
  char pattern[] = "/tmp/pawarena-pg-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("postgres cluster: cannot make a temporary folder");
  // The object owns the folder from here on, so a throw in a later step removes it through the
  // destructor.
  std::unique_ptr<PostgresCluster> cluster(new PostgresCluster(pattern, true, durable));
  if (geteuid() == 0) {
    // The server refuses to run as root; the folder becomes nobody's.
    const passwd* nobody = getpwnam("nobody");
    // mkdtemp makes the folder accessible to its owner alone; without this, the commands that Run
    // starts as nobody could not enter it.
    if (!nobody || chown(pattern, nobody->pw_uid, nobody->pw_gid) != 0) {
      throw std::runtime_error("postgres cluster: cannot hand the folder to nobody");
    }
  }
  // Url names the user pawarena and gives no password, so initdb has to create that role and let
  // local connections in without one.
  cluster->Run({kBin + "/initdb", "-D", (cluster->dir_ / "data").string(), "-U", "pawarena", "-A", "trust",
                "-E", "UTF8", "--no-sync", "--no-instructions"});
  cluster->Start();
  return cluster;
}

std::unique_ptr<PostgresCluster> PostgresCluster::Attach(const std::filesystem::path& dir) {
  std::unique_ptr<PostgresCluster> cluster(new PostgresCluster(dir, false));
  // Marked as running so that an explicit Stop still works; the destructor leaves it alone because
  // it is not owned.
  cluster->running_ = true;
  return cluster;
}

PostgresCluster& PostgresCluster::Shared() {
  static std::unique_ptr<PostgresCluster> shared = [] {
    const char* file = std::getenv("PAWARENA_TEST_POSTGRES");
    if (file && *file) {
      // The file usually ends in a newline, which would become part of the path, so trailing space
      // is cut. An empty file falls through to a new cluster.
      std::string dir = Slurp(file);
      while (!dir.empty() && std::isspace(static_cast<unsigned char>(dir.back()))) dir.pop_back();
      if (!dir.empty()) return Attach(dir);
    }
    return Create();
  }();
  return *shared;
}

// Acts whether or not the cluster is owned. If Stop throws, the folder is kept.
void PostgresCluster::Remove() {
  Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

PostgresCluster::~PostgresCluster() {
  if (!owned_) return;
  // A destructor must not throw, so a failed stop is dropped and the folder is removed anyway.
  try {
    Stop();
  } catch (const std::runtime_error&) {
  }
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void PostgresCluster::Run(const std::vector<std::string>& args) const {
  std::vector<std::string> full;
  if (geteuid() == 0) full = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  full.insert(full.end(), args.begin(), args.end());
  const std::string output = (dir_ / "command.log").string();
  // Built before the fork because allocating is not async-signal-safe. The pointers lead into the
  // strings of `full`, which must stay unchanged until exec.
  std::vector<char*> argv;
  for (auto& a : full) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec: the test's threads are not copied.
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // The copies made by dup2 do not inherit O_CLOEXEC, so output still reaches the log after
      // exec while fd itself closes.
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and stream buffers copied from the parent; 127 then shows up
    // there as a failed command.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("postgres cluster: " + args.front() + " failed: " + Slurp(output) +
                             Slurp(dir_ / "server.log"));
  }
}

void PostgresCluster::Start() {
  // With -w, pg_ctl returns once the server accepts connections, so callers can connect right
  // after. The -k folder is the one Url gives as host.
  Run({kBin + "/pg_ctl", "-D", (dir_ / "data").string(), "-l", (dir_ / "server.log").string(), "-w", "-s", "-o",
       "-k " + dir_.string() + " -c listen_addresses= -c max_connections=200" + (durable_ ? "" : " -c fsync=off"),
       "start"});
  running_ = true;
}

void PostgresCluster::Stop() {
  if (!running_) return;
  // Cleared before the command runs, so the destructor does not try a failed stop again.
  running_ = false;
  Run({kBin + "/pg_ctl", "-D", (dir_ / "data").string(), "-w", "-s", "-m", "fast", "stop"});
}

std::string PostgresCluster::Url(const std::string& database) const {
  return "postgresql://pawarena@/" + database + "?host=" + dir_.string();
}

std::string PostgresCluster::CreateDatabase() {
  // An unquoted SQL name cannot start with a digit, which the hex part may do; the prefix prevents
  // that.
  const std::string name = "t_" + RandomHex(12);
  PGconn* conn = PQconnectdb(Url("postgres").c_str());
  // A name of our own making, never outside input.
  PGresult* result = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, ("CREATE DATABASE " + name).c_str()) : nullptr;
  const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
  // Copied now, since PQfinish frees the message along with the connection.
  const std::string reason = PQerrorMessage(conn);
  PQclear(result);
  PQfinish(conn);
  if (!ok) throw std::runtime_error("postgres cluster: CREATE DATABASE failed: " + reason);
  return Url(name);
}

}  // namespace pawarena::server

namespace pawarena::server {

// A failed connection, a failed query and a NULL all read as "" too, so a check that expects ""
// cannot tell them apart.
std::string PostgresCluster::Value(const std::string& url, const char* sql) {
  PGconn* conn = PQconnectdb(url.c_str());
  PGresult* r = PQexec(conn, sql);
  std::string value = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
  PQclear(r);
  PQfinish(conn);
  return value;
}

}  // namespace pawarena::server
