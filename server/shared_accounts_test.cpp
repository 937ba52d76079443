// Several game servers on one PostgreSQL: one set of accounts, one session per account.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "server/game_server.h"
#include "server/postgres_cluster.h"
#include "server/server_log.h"
#include "server/test_client.h"
#include "server/test_tokens.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server {
namespace {

using wire::Protocol;
using Frames = std::vector<TestClient::Frame>;

// Only the last frame decides, and an empty list counts as not entered.
bool Entered(const Frames& frames) { return !frames.empty() && frames.back().id == Protocol::S2C_ENTER_GAME; }

// Looks through all the frames, since others may come before or after the error; the id is checked
// first because only that frame's body is an ErrCode.
bool WasReplaced(const Frames& frames) {
  for (const auto& f : frames) {
    if (f.id == Protocol::S2C_ERROR_CODE && f.As<ErrCode>().code() == static_cast<uint32_t>(ErrorCode::RepeatLogin))
      return true;
  }
  return false;
}

// The next frame of `c` whose id is `id`.
std::optional<TestClient::Frame> Await(TestClient& c, uint16_t id) {
  // Frames with other ids are read and dropped, so a later call cannot find them.
  while (auto f = c.Next()) {
    if (f->id == id) return f;
  }
  return std::nullopt;
}

int64_t Count(const std::string& url, const char* sql) {
  const std::string n = PostgresCluster::Value(url, sql);
  // An empty answer becomes -1, which no count(*) can equal, so the comparison fails instead of
  // stoll throwing.
  return n.empty() ? -1 : std::stoll(n);
}

// A pawarena-server process of its own, on the same database: for a server that dies.
class ServerProcess {
 public:
  // Starts the server and waits for its first output line, whose fourth word is the port: "a b c
  // 41234" gives 41234. Whatever goes wrong on the way leaves port_ at 0, which the test checks.
  ServerProcess(const std::string& url, const std::filesystem::path& data_dir) {
    int out[2];
    if (pipe(out) != 0) return;
    const std::vector<std::string> args = {PAWARENA_SERVER_BIN, "--game-port", "0", "--http-port", "0",
                                           "--data-dir", data_dir.string(), "--database", url,
                                           "--tables-dir", PAWARENA_TEST_TABLES_DIR, "--match-window", "0.2",
                                           "--store-verify-key",
                                           KeyHex(TestStorePublicKey().data(), TestStorePublicKey().size()),
                                           "--quiet"};
    // Filled before fork, because the child of a process with several threads may not allocate
    // before exec. The pointers lead into args, which must stay unchanged until then.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execv(argv[0], argv.data());
      // Reached only if execv fails. _exit skips the parent's exit handlers and buffered output,
      // and the closing pipe ends the parent's read.
      _exit(127);
    }
    // With the parent's copy of the write end open, a child that died early would never bring the
    // read below to an end.
    close(out[1]);
    std::string text;
    char chunk[256];
    // The line may come in pieces, so chunks are joined until a newline or the end of the pipe.
    for (ssize_t n; text.find('\n') == std::string::npos && (n = read(out[0], chunk, sizeof chunk)) > 0;) {
      text.append(chunk, static_cast<size_t>(n));
    }
    close(out[0]);
    std::istringstream words(text);
    std::string name, ready, label;
    words >> name >> ready >> label >> port_;
  }
  ~ServerProcess() { Kill(); }
  void Kill() {
    // Covers both no process (0) and a failed fork (-1); kill(-1) would signal every process this
    // user may signal.
    if (pid_ <= 0) return;
    // SIGKILL cannot be caught, so the server has no chance to tidy up its sessions in the
    // database.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Makes the destructor's second Kill do nothing, rather than signal a process that has since
    // been given the same id.
    pid_ = 0;
  }
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = 0;
  uint16_t port_ = 0;
};

// Each case runs its servers inside the test process, on one database, with a data directory for
// each server. StartServer and Client build the setup, and TearDown takes it apart in the order
// its parts depend on each other.
class SharedAccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    // The random suffix keeps test runs going on at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("pawarena-shared-" + std::to_string(std::random_device{}()));
    data_ = game::GameData::Load(PAWARENA_TEST_TABLES_DIR, ".bytes");
    url_ = PostgresCluster::Shared().CreateDatabase();
    // Not the table's first background: the server process gives that one to new accounts.
    const game::Cosmetic* first = nullptr;
    // Picks the cheapest background after the first that costs 1 to 100 points, 100 being what the
    // cases expect a new account to have. With later costs of 80, 60 and 150 it is the one at 60.
    // The pointer leads into data_, and stays null if nothing fits.
    for (const auto& k : data_->cosmetics) {
      if (k.type != 1) continue;
      if (!first) {
        first = &k;
      } else if (k.cost > 0 && k.cost <= 100 && k.id != 1 && (!cheap_ || k.cost < cheap_->cost)) {
        cheap_ = &k;
      }
    }
  }
  void TearDown() override {
    // The observer captures the fixture. Clearing it takes the log's lock, so no call into the
    // fixture is still running afterwards.
    SetLogObserver({});
    // Servers go before the directory that holds their data.
    servers_.clear();
    std::filesystem::remove_all(dir_);
  }
  GameServer& StartServer(const std::string& url) {
    GameServerOptions options;
    // Port 0 lets the system choose a free one; Client asks the server for the result.
    options.port = 0;
    // Named by position: the first server gets "0", the second "1".
    options.data_dir = dir_ / std::to_string(servers_.size());
    options.database = url;
    options.database_pool = 2;
    options.token_key = TestStorePublicKey();
    servers_.push_back(std::make_unique<GameServer>(options, data_));
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(servers_.back()->Start());
    // The reference outlives growth of the vector, which moves only the unique_ptrs.
    return *servers_.back();
  }
  std::unique_ptr<TestClient> Client(const GameServer& server) { return std::make_unique<TestClient>(server.port()); }
  // Returns the frames up to the exchange's answer, so back() carries the result code; a
  // successful purchase puts a Skins frame before it.
  Frames Buy(TestClient& c) {
    Exchange m;
    m.set_id(cheap_->id);
    c.Send(Protocol::C2S_EXCHANGE, m);
    return c.Until(Protocol::C2S_EXCHANGE);
  }

  std::filesystem::path dir_;
  std::shared_ptr<const game::GameData> data_;
  const game::Cosmetic* cheap_ = nullptr;
  std::string url_;
  std::vector<std::unique_ptr<GameServer>> servers_;
  // Guards errors_, which the log observer fills from the servers' threads.
  std::mutex lock_;
  std::vector<std::string> errors_;  // the servers' error lines, where a case watches them
};

TEST_F(SharedAccountsTest, TwoServersCreatingOneNewNameAtOnceGiveOneRowAndOneSession) {
  GameServer& one = StartServer(url_);
  GameServer& two = StartServer(url_);
  auto a = Client(one);
  auto b = Client(two);
  ::Login login;
  login.set_account("newcomer");
  login.set_token(TestToken("newcomer"));
  // Both logins go out before either answer is read, so the two servers race to create the
  // account.
  a->Send(Protocol::C2S_LOGIN, login);
  b->Send(Protocol::C2S_LOGIN, login);
  ASSERT_TRUE(Entered(a->Until(Protocol::S2C_ENTER_GAME)));
  ASSERT_TRUE(Entered(b->Until(Protocol::S2C_ENTER_GAME)));
  EXPECT_EQ(Count(url_, "SELECT count(*) FROM accounts WHERE name = 'newcomer'"), 1);
  // The session is the last claim's; the other server closes its connection with RepeatLogin.
  const std::string holder = PostgresCluster::Value(url_, "SELECT server FROM sessions");
  // The holder is matched by the server label in the metrics, as either server may have made the
  // last claim.
  const bool one_holds = one.Metrics().find("server=\"" + holder + "\"") != std::string::npos;
  TestClient& winner = one_holds ? *a : *b;
  TestClient& loser = one_holds ? *b : *a;
  EXPECT_TRUE(WasReplaced(loser.UntilClosed()));
  // UntilClosed may also end by running out of time, so the close is checked apart from the error
  // frame.
  EXPECT_FALSE(loser.timed_out()) << "the older session was left open";
  winner.SendEmpty(Protocol::C2S_PING);
  EXPECT_TRUE(Await(winner, Protocol::C2S_PING)) << "the newer session answers on";
  EXPECT_EQ(Count(url_, "SELECT count(*) FROM sessions"), 1);
}

// Logins go to the store's threads; what the client sends after one waits for its answer.
TEST_F(SharedAccountsTest, FramesSentRightAfterALoginAreServedAfterItsAnswerAndAFloodIsClosed) {
  GameServer& server = StartServer(url_);
  ::Login login;
  login.set_account("eager");
  login.set_token(TestToken("eager"));
  const std::string login_frame = TestClient::ClientFrame(Protocol::C2S_LOGIN, login.SerializeAsString());
  const std::string ping = TestClient::ClientFrame(Protocol::C2S_PING, "");
  auto eager = Client(server);
  // Sent in one piece, so the pings can reach the server before the login is answered.
  eager->SendBytes(login_frame + ping + ping);
  std::vector<uint16_t> ids;
  // Five frames are due: three for the login and one for each ping. A missing one leaves ids short
  // and the comparison fails.
  for (int i = 0; i < 5; ++i) {
    if (auto f = eager->Next()) ids.push_back(f->id);
  }
  EXPECT_EQ(ids, (std::vector<uint16_t>{Protocol::C2S_LOGIN, Protocol::S2C_SKINS, Protocol::S2C_ENTER_GAME,
                                        Protocol::C2S_PING, Protocol::C2S_PING}));

  auto flood = Client(server);
  std::string bytes = login_frame;
  // Far more frames than the two above, which were held and served; here the server has to close
  // the connection.
  for (int i = 0; i < 200; ++i) bytes += ping;
  flood->SendBytes(bytes);
  flood->UntilClosed();
  EXPECT_FALSE(flood->timed_out()) << "a connection flooding before its login's answer was kept";
}

TEST_F(SharedAccountsTest, ALoginMovingToAnotherServerReplacesTheSessionThereAndSeesItsPurchases) {
  GameServer& one = StartServer(url_);
  GameServer& two = StartServer(url_);
  ASSERT_TRUE(cheap_);
  auto first = Client(one);
  ASSERT_TRUE(Entered(first->Login("mover")));
  auto second = Client(two);
  ASSERT_TRUE(Entered(second->Login("mover")));
  const Frames rest = first->UntilClosed();
  EXPECT_TRUE(WasReplaced(rest)) << "the older connection hears why";
  EXPECT_TRUE(first->closed());
  ASSERT_EQ(Buy(*second).back().code, 0);

  auto third = Client(one);
  const Frames back = third->Login("mover");
  ASSERT_TRUE(Entered(back));
  // Frame 1 of a login's answer is Skins, between C2S_LOGIN and S2C_ENTER_GAME. With a cost of 60
  // it must show 40 points, which the first server can know only from the database.
  EXPECT_EQ(back[1].As<Skins>().points(), 100u - static_cast<uint32_t>(cheap_->cost))
      << "the first server reads what the second one sold";
  EXPECT_TRUE(WasReplaced(second->UntilClosed()));
}

TEST_F(SharedAccountsTest, PlayersOfAServerKilledMidGameLogInElsewhereAtOnce) {
  ServerProcess doomed(url_, dir_ / "doomed");
  ASSERT_NE(doomed.port(), 0) << "the server process did not start";
  std::vector<std::unique_ptr<TestClient>> players;
  for (const char* name : {"ana", "ben"}) {
    players.push_back(std::make_unique<TestClient>(doomed.port()));
    ASSERT_TRUE(Entered(players.back()->Login(name)));
    Match m;
    m.set_type(1);
    players.back()->Send(Protocol::C2S_MATCH, m);
  }
  // Both players must be in the game before the kill, or the server would not die in the middle of
  // one.
  for (auto& p : players) ASSERT_TRUE(Await(*p, Protocol::S2C_ENTER_CHESS)) << "the game did not start";
  doomed.Kill();

  GameServer& other = StartServer(url_);
  std::vector<std::unique_ptr<TestClient>> moved;
  for (const char* name : {"ana", "ben"}) {
    moved.push_back(Client(other));
    const Frames frames = moved.back()->Login(name);
    ASSERT_TRUE(Entered(frames)) << name;
    // The three frames are the plain login answer: login, skins and enter game.
    EXPECT_EQ(frames.size(), 3u) << name << ": a fresh start, no game to return to here";
    EXPECT_EQ(Buy(*moved.back()).back().code, 0) << name;
  }
  // One row per account: the new logins replaced the dead server's rows instead of adding to them.
  EXPECT_EQ(Count(url_, "SELECT count(*) FROM sessions"), 2) << "the dead server's sessions were taken over";
}

TEST_F(SharedAccountsTest, TheDatabaseAwayFailsLoginsAndPurchasesCleanlyAndTheServersRecover) {
  auto cluster = PostgresCluster::Create();  // its own: stopping it must not disturb other cases
  const std::string url = cluster->CreateDatabase();
  // Set before the servers start, so none of their error lines is missed.
  SetLogObserver([this](const std::string& level, const std::string& line) {
    std::lock_guard hold(lock_);
    if (level == "error") errors_.push_back(line);
  });
  GameServer& server = StartServer(url);
  GameServer& other = StartServer(url);
  ASSERT_TRUE(cheap_);
  auto early = Client(server);
  ASSERT_TRUE(Entered(early->Login("early")));
  auto roamer = Client(server);
  ASSERT_TRUE(Entered(roamer->Login("roamer")));

  cluster->Stop();
  auto late = Client(server);
  ::Login login;
  login.set_account("late");
  login.set_token(TestToken("late"));
  // Sent by hand, because the answer expected is a single error frame and not an entry to the
  // game.
  late->Send(Protocol::C2S_LOGIN, login);
  const auto refused = late->Next();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->id, Protocol::S2C_ERROR_CODE);
  EXPECT_EQ(refused->As<ErrCode>().code(), static_cast<uint32_t>(ErrorCode::SysError));
  const Frames failed = Buy(*early);
  // A failed purchase sends only its answer, with no Skins frame before it.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].code, static_cast<uint16_t>(ErrorCode::SysError));
  {
    std::lock_guard hold(lock_);
    bool logged = false;
    for (const auto& e : errors_) logged = logged || e.find("login of late failed") != std::string::npos;
    EXPECT_TRUE(logged) << "no log line for the refused login";
  }

  cluster->Start();
  // At once, most likely before the first server listens again: it learns of it from the table.
  auto moved = Client(other);
  ASSERT_TRUE(Entered(moved->Login("roamer")));
  EXPECT_TRUE(WasReplaced(roamer->UntilClosed())) << "a claim made while the watch was away went unheard";
  auto again = Client(server);
  ASSERT_TRUE(Entered(again->Login("late"))) << "the server came back without a restart";
  // The same connection as before the outage: it was neither closed nor logged out, and its
  // purchase now goes through.
  const Frames bought = Buy(*early);
  ASSERT_EQ(bought.size(), 2u);
  EXPECT_EQ(bought[1].code, 0);
  EXPECT_EQ(bought[0].As<Skins>().points(), 100u - static_cast<uint32_t>(cheap_->cost))
      << "the failed purchase spent nothing";
  // Three rows: the background just bought and the two the account had before.
  EXPECT_EQ(Count(url, "SELECT count(*) FROM owned o JOIN accounts a ON a.id = o.account_id WHERE a.name = 'early'"),
            3);
  // The cluster is local to this case and would be gone before TearDown, so the servers using it
  // are stopped first.
  servers_.clear();
}

}  // namespace
}  // namespace pawarena::server
