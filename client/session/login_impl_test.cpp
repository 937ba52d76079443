/*
 * Runs the login chain over real sockets, with a loopback game server and a local store service,
 * and judges it by the log lines and the frames the server received. Callbacks reach the main
 * thread only while frames run, so the tests pump the engine themselves, by RunUntilLogged or by
 * short loops. LoginImpl keeps the store user and the current login in statics, so each test of
 * the full chain calls SetCurrent before TapInit. The time-out test puts a virtual clock in place
 * of the network's scheduler.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <asio.hpp>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "client/foundation/event_system.h"
#include "client/foundation/loom.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/test_server.h"
#include "client/net/virtual_net_scheduler.h"
#include "client/net/zo_network.h"
#include "client/session/login_impl.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "sdk/crash/crash_report.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/main_thread_queue.h"
#include "sdk/store/store_sdk.h"
#include "server/local_store_service.h"
#include "wire/Player.pb.h"

namespace session {
namespace {

using net::loopback::TestServer;

// The account and channel of every C2S_LOGIN the server got on its first connection.
std::vector<std::string> LoginAccounts(TestServer& server) {
  std::vector<std::string> accounts;
  for (const auto& frame : server.Frames(0)) {
    // Other frames on the connection are skipped, so the result depends only on the logins.
    if (frame.id != net::Protocol::C2S_LOGIN) continue;
    ::Login login;
    login.ParseFromArray(frame.body.data(), static_cast<int>(frame.body.size()));
    // Records that a token was there without its value: a login with one reads "pawfan/tap/token",
    // one without "pawfan/tap".
    accounts.push_back(login.account() + "/" + login.channel() + (login.token().empty() ? "" : "/token"));
  }
  return accounts;
}

class CancellingPrompt : public store::LoginPrompt {
 public:
  // Answers at once with no credentials, as a player who closes the prompt would.
  void Ask(std::function<void(std::optional<store::StoreCredentials>)> answer) override { answer(std::nullopt); }
};

class LoginImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("login_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an aborted run may have left; the folder carries the test's name, so tests do
    // not share stored accounts.
    std::filesystem::remove_all(dir_);
    ASSERT_TRUE(engine::Application::SetDataPath(dir_));
    engine::Log::AddSink(log_);
    // Each frame advances the game's clock by 0.02 s, however long it really took.
    engine::Time::SetFixedStep(0.02f);
    foundation::Loom::Instance();
  }
  void TearDown() override {
    engine::Log::RemoveSink(log_);
    std::filesystem::remove_all(dir_);
  }

  // antiAddiction is the code the service will answer with, 500 being the approval. The account is
  // the one the store login yields.
  LoginSettings Settings(int port, int antiAddiction = 500, std::string account = "") {
    LoginSettings settings;
    settings.serverPort = port;
    settings.store = {"abcdefghij01234567", "token", store_.url(), "cn", antiAddiction, std::move(account)};
    return settings;
  }

  // Runs frames until the log shows `text`, at most 10 s. A frame runs only while there is work
  // on the main thread; otherwise the test waits for the connection's threads to post some, so
  // the fixed-step clock never runs ahead of the network.
  bool RunUntilLogged(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!log_->Contains(text)) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      if (foundation::Loom::PendingCount() == 0 && store::MainThreadQueue::Empty()) {
        // Waits no longer than what is left of the ten seconds, so a chain that has gone silent
        // makes this return false instead of hanging.
        foundation::Loom::WaitForPost(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
      }
      engine::Engine::RunFrame();
    }
    return true;
  }

  // Used after the awaited line, to give an unwanted further step the chance to show itself.
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine::Engine::RunFrame();
  }

  std::filesystem::path dir_;
  std::shared_ptr<engine::MemoryLogSink> log_ = std::make_shared<engine::MemoryLogSink>();
  pawarena::server::LocalStoreService store_;
};

TEST_F(LoginImplTest, KnownStoreUserGoesStraightToTheGameLogin) {
  TestServer server;
  {
    // A store login in an earlier run left the account on the device.
    store::StoreSdk::Init(Settings(0, 500, "pawfan").store);
    // The flag is set by a callback that needs frames to run, hence the loop, which gives up after
    // ten seconds.
    bool done = false;
    store::StoreSdk::Login([&done](auto) { done = true; });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < give_up) engine::Engine::RunFrame();
    ASSERT_TRUE(done);
    // Drops the SDK's state in memory, so the login below has to find the account on the device.
    store::StoreSdk::Reset();
  }
  // No account is configured here, so the name "pawfan" can only come from the stored login.
  LoginImpl login(Settings(server.port()));
  LoginImpl::SetCurrent(&login);
  login.TapInit();
  ASSERT_TRUE(RunUntilLogged("send cmd   000001"));
  EXPECT_FALSE(log_->Contains("当前未登录"));
  EXPECT_TRUE(log_->Contains("AntiAddiction： 玩家登录后判断当前玩家可以进行游戏"));
  EXPECT_EQ(login.username(), "pawfan");
  // The log line tells only that the client sent the frame; the server may read it a little later.
  ASSERT_TRUE(server.WaitForFrames(0, 1));
  EXPECT_EQ(LoginAccounts(server), std::vector<std::string>{"pawfan/tap/token"});
}

TEST_F(LoginImplTest, ResultFiveHundredTwiceSendsTwoLogins) {
  TestServer server;
  // Nobody is logged in on the device this time, so the chain first reports that and then makes a
  // store login with the configured account.
  LoginImpl login(Settings(server.port(), 500, "pawfan"));
  LoginImpl::SetCurrent(&login);
  login.TapInit();
  ASSERT_TRUE(RunUntilLogged("send cmd   000001"));
  EXPECT_TRUE(log_->Contains("当前未登录"));
  EXPECT_TRUE(log_->Contains("login sucess:pawfan"));
  // Repeats the check for the stored user. Each approval leads to LoginGame, and nothing there
  // filters out a second one, so two logins are counted.
  LoginImpl::AntiAddiction();
  RunFrames(3);
  EXPECT_EQ(log_->Count("send cmd   000001"), 2);
}

TEST_F(LoginImplTest, RefusalsNeverSendTheGameLogin) {
  struct Case {
    int antiAddiction;
    std::string account;  // empty: the store login is cancelled
    std::vector<std::string> expectedLines;
  };
  // The first two rows are refused by the service. The third would be approved but has no user:
  // ContinueWithUser logs "已登录" before looking at the user, then AntiAddiction() stops. The last
  // line of each row must be the one logged last, since the test waits for it.
  const Case cases[] = {
      {1030, "pawfan", {"AntiAddiction", "AntiAddiction： 未成年玩家当前无法进行游戏"}},
      {9002, "pawfan", {"AntiAddiction： 实名过程中点击了关闭实名窗"}},
      {500, "", {"get AccessToken exception:40002 message:login cancelled", "已登录", "请先登录再认证"}},
  };
  TestServer server;
  for (const auto& c : cases) {
    log_->Clear();
    // Both the static login state and the store's own login must go, or a row would start with the
    // user of the one before.
    LoginImpl::Reset();
    store::StoreSdk::Logout();
    LoginImpl login(Settings(server.port(), c.antiAddiction, c.account));
    LoginImpl::SetCurrent(&login);
    store::StoreSdk::SetLoginPrompt(std::make_shared<CancellingPrompt>());
    login.TapInit();
    ASSERT_TRUE(RunUntilLogged(c.expectedLines.back())) << c.expectedLines.back();
    RunFrames(3);
    for (const auto& line : c.expectedLines) EXPECT_TRUE(log_->Contains(line)) << line;
    EXPECT_FALSE(log_->Contains("send cmd   000001")) << c.expectedLines.back();
  }
}

TEST_F(LoginImplTest, UnreachableServerOnlyLogsTheFailure) {
  int closedPort;
  {
    asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor closes at the end of the block, so the
    // number is known but nothing listens on it.
    asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
    closedPort = probe.local_endpoint().port();
  }
  LoginImpl login(Settings(closedPort, 500, "pawfan"));
  LoginImpl::SetCurrent(&login);
  login.TapInit();
  ASSERT_TRUE(RunUntilLogged("网络连接失败，请重试"));
  RunFrames(3);
  // OnConnected stops the chain, so neither the store login nor the anti-addiction check leaves a
  // line.
  EXPECT_FALSE(log_->Contains("尝试登录1"));
  EXPECT_FALSE(log_->Contains("AntiAddiction"));
}

TEST_F(LoginImplTest, ALoginLeftUnansweredTimesOutAndEndsTheConnection) {
  using namespace std::chrono_literals;
  auto clock = std::make_shared<net::VirtualNetScheduler>();
  // Set before the login, because ArmTimeout takes the scheduler at the moment it arms. Time then
  // moves only through AdvanceBy.
  net::ZoNetwork::Instance()->SetScheduler(clock);
  int timeouts = 0;
  foundation::EventSystem::AddListener(LoginImpl::kLoginTimeoutEvent,
                                       foundation::EventDispatcher([&](foundation::EventParams) { ++timeouts; }));
  // The listener stays registered for both runs, so its counter is reset at the start of each.
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "answered" : "never answered");
    timeouts = 0;
    log_->Clear();
    TestServer server;
    LoginImpl login(Settings(server.port(), 500, "pawfan"));
    LoginImpl::SetCurrent(&login);
    login.TapInit();
    ASSERT_TRUE(RunUntilLogged("send cmd   000001"));
    EXPECT_TRUE(login.awaitingAnswer());
    if (answered) {
      GameInfo info;
      info.set_state(1);
      const auto body = net::NetworkBridge::Encode(info);
      // A six-byte header followed by the body. The first byte holds the whole length, so this
      // form works only for bodies of up to 249 bytes.
      std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(6 + body.size()), 0, 0x02, 0x10, 0, 0};
      frame.insert(frame.end(), body.begin(), body.end());
      // The server must have accepted the connection before anything can be written to it.
      ASSERT_TRUE(server.WaitForConnections(1));
      server.Write(0, frame);
      // The socket threads run in real time although the scheduler is virtual, so the loop sleeps
      // briefly between frames and gives up after 2000 of them.
      for (int i = 0; i < 2000 && login.awaitingAnswer(); ++i) {
        engine::Engine::RunFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      EXPECT_FALSE(login.awaitingAnswer());
    }
    // Stops one millisecond short: 14999 ms must not raise the event, and the single millisecond
    // added below completes the 15000.
    clock->AdvanceBy(14999ms);
    // The expiry is only posted to the main thread, so it takes a frame to carry it out.
    RunFrames(2);
    EXPECT_EQ(timeouts, 0);
    EXPECT_TRUE(net::ZoNetwork::Instance()->IsConnect());
    clock->AdvanceBy(1ms);
    RunFrames(2);
    EXPECT_EQ(timeouts, answered ? 0 : 1);
    EXPECT_EQ(log_->Contains("登录超时"), !answered);
    EXPECT_EQ(net::ZoNetwork::Instance()->IsConnect(), answered);
    if (!answered) {
      // The player's next try is a new connection and a new login.
      login.Login();
      // The line of the first login is still in the log, so the new one is the second.
      for (int i = 0; i < 2000 && log_->Count("send cmd   000001") < 2; ++i) {
        engine::Engine::RunFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      // The new attempt is the server's second connection, index 1, and its first frame must be
      // the login.
      ASSERT_TRUE(server.WaitForFrames(1, 1));
      EXPECT_EQ(server.Frames(1)[0].id, net::Protocol::C2S_LOGIN);
    }
    net::ZoNetwork::Instance()->Close();
  }
  // The listener refers to the local counter, so it has to go before the test returns.
  foundation::EventSystem::Clear();
}

TEST_F(LoginImplTest, EmptyUserNameIsNotSent) {
  // LoginGame is called directly and returns at the empty name, so port 0 is never connected to.
  LoginImpl login(Settings(0));
  login.LoginGame();
  EXPECT_TRUE(log_->Contains("获取玩家登录失败 重新登录"));
  EXPECT_FALSE(log_->Contains("send cmd"));
}

}  // namespace
}  // namespace session

namespace session {
namespace {

// A file that cannot be opened gives an empty text; the search for the login line below then
// fails.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(LoginImplTest, NeitherTheTokenNorThePasswordReachesTheLogOrACrashReport) {
  ASSERT_TRUE(engine::Application::StartFileLog());
  ASSERT_TRUE(sdk::crash::CrashReport::Init("0a1b2c3d4e"));
  // Lets Info lines into the report, so the login steps are in it and the token's absence means
  // something.
  sdk::crash::CrashReport::SetReportLevel(engine::LogLevel::Info);
  TestServer server;
  LoginImpl login(Settings(server.port(), 500, "pawfan"));
  LoginImpl::SetCurrent(&login);
  login.TapInit();
  ASSERT_TRUE(RunUntilLogged("send cmd   000001"));
  ASSERT_TRUE(LoginImpl::storeUser());
  const std::string token = LoginImpl::storeUser()->accessToken;
  ASSERT_FALSE(token.empty());
  const std::string credentials = ReadAll(dir_ / "store_credentials.json");
  // Takes the last quoted string of the file: the last quote ends it and the one before begins it.
  // In {"a":"xyz"} that gives xyz. The password must therefore stay the last string written.
  const auto end = credentials.rfind('"');
  const std::string password =
      credentials.substr(credentials.rfind('"', end - 1) + 1, end - credentials.rfind('"', end - 1) - 1);
  // Catches the slice having picked some other string, which would make the search below
  // pointless.
  ASSERT_EQ(password.size(), 48u);
  const auto report = sdk::crash::CrashReport::WriteReport("forced for the test");
  ASSERT_FALSE(report.empty());

  for (const auto& file : {dir_ / "log.txt", report, sdk::crash::CrashReport::reportFolder() / "reported.log"}) {
    const std::string text = ReadAll(file);
    // Shows that the file was read and covers the login; without this, an empty file would pass
    // the checks for absence.
    EXPECT_NE(text.find("login sucess:pawfan"), std::string::npos) << file << " holds the login";
    EXPECT_EQ(text.find(token), std::string::npos) << file;
    // A token cut short in a log line would escape the search for the whole one.
    EXPECT_EQ(text.find(token.substr(0, 40)), std::string::npos) << file;
    EXPECT_EQ(text.find(password), std::string::npos) << file;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    // Only the owner may read and write these files; the mask removes the file type bits from the
    // mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
}

}  // namespace
}  // namespace session
