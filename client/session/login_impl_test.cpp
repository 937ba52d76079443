#include <gtest/gtest.h>

#include <asio.hpp>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "client/foundation/loom.h"
#include "client/net/Player.pb.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/session/login_impl.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/store_sdk.h"

namespace session {
namespace {

// A game server on loopback that accepts one connection and keeps the frames the client sends
// (16-bit big-endian length, 16-bit little-endian identifier, body).
class LoopbackServer {
 public:
  LoopbackServer() : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}) {
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~LoopbackServer() {
    io_.stop();
    thread_.join();
  }
  int port() const { return acceptor_.local_endpoint().port(); }

  std::vector<std::string> LoginAccounts() {
    std::lock_guard lock(mutex_);
    return accounts_;
  }

 private:
  void Accept() {
    acceptor_.async_accept([this](std::error_code error, asio::ip::tcp::socket socket) {
      if (error) return;
      socket_ = std::make_unique<asio::ip::tcp::socket>(std::move(socket));
      Read();
      Accept();
    });
  }
  void Read() {
    socket_->async_read_some(asio::buffer(chunk_), [this](std::error_code error, std::size_t n) {
      if (error) return;
      buffer_.insert(buffer_.end(), chunk_.begin(), chunk_.begin() + n);
      while (buffer_.size() >= 2) {
        std::size_t length = (buffer_[0] << 8) | buffer_[1];
        if (buffer_.size() < 2 + length) break;
        unsigned id = buffer_[2] | (buffer_[3] << 8);
        if (id == net::Protocol::C2S_LOGIN) {
          ::Login login;
          login.ParseFromArray(buffer_.data() + 4, static_cast<int>(length - 2));
          std::lock_guard lock(mutex_);
          accounts_.push_back(login.account() + "/" + login.channel());
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + 2 + length);
      }
      Read();
    });
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::unique_ptr<asio::ip::tcp::socket> socket_;
  std::array<std::uint8_t, 4096> chunk_{};
  std::vector<std::uint8_t> buffer_;
  std::mutex mutex_;
  std::vector<std::string> accounts_;
  std::thread thread_;
};

class CancellingPrompt : public store::LoginPrompt {
 public:
  void Ask(std::function<void(std::optional<std::string>)> answer) override { answer(std::nullopt); }
};

class LoginImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("login_test_" + std::string(
                                ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    ASSERT_TRUE(engine::Application::SetDataPath(dir_));
    engine::Log::AddSink(log_);
    engine::Time::SetFixedStep(0.02f);
    foundation::Loom::Instance();
  }
  void TearDown() override {
    engine::Log::RemoveSink(log_);
    engine::Engine::Shutdown();
    LoginImpl::Reset();
    store::StoreSdk::Reset();
    store::AntiAddiction::Reset();
    net::NetworkBridge::Clear();
    std::filesystem::remove_all(dir_);
  }

  LoginSettings Settings(int port, int antiAddiction = 500, std::string account = "") {
    LoginSettings settings;
    settings.serverPort = port;
    settings.store = {"abcdefghij01234567", "token", "https://store.example", "cn",
                      antiAddiction, std::move(account)};
    return settings;
  }

  // Runs frames until the log shows `text`; the connection's threads need a few milliseconds.
  bool RunUntilLogged(const std::string& text, int frames = 2000) {
    for (int i = 0; i < frames; ++i) {
      if (log_->Contains(text)) return true;
      engine::Engine::RunFrame();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return log_->Contains(text);
  }

  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine::Engine::RunFrame();
  }

  std::filesystem::path dir_;
  std::shared_ptr<engine::MemoryLogSink> log_ = std::make_shared<engine::MemoryLogSink>();
};

TEST_F(LoginImplTest, KnownStoreUserGoesStraightToTheGameLogin) {
  LoopbackServer server;
  {
    // A store login in an earlier run left the account on the device.
    store::StoreSdk::Init(Settings(0, 500, "pawfan").store);
    store::StoreSdk::Login([](auto) {});
    RunFrames(2);
    store::StoreSdk::Reset();
  }
  LoginImpl login(Settings(server.port()));
  LoginImpl::SetCurrent(&login);
  login.TapInit();
  ASSERT_TRUE(RunUntilLogged("send cmd   000001"));
  EXPECT_FALSE(log_->Contains("当前未登录"));
  EXPECT_TRUE(log_->Contains("AntiAddiction： 玩家登录后判断当前玩家可以进行游戏"));
  EXPECT_EQ(login.username(), "pawfan");
  for (int i = 0; i < 200 && server.LoginAccounts().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(server.LoginAccounts(), std::vector<std::string>{"pawfan/tap"});
}

TEST_F(LoginImplTest, ResultFiveHundredTwiceSendsTwoLogins) {
  LoopbackServer server;
  LoginImpl login(Settings(server.port(), 500, "pawfan"));
  LoginImpl::SetCurrent(&login);
  login.TapInit();
  ASSERT_TRUE(RunUntilLogged("send cmd   000001"));
  EXPECT_TRUE(log_->Contains("当前未登录"));
  EXPECT_TRUE(log_->Contains("login sucess:pawfan"));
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
  const Case cases[] = {
      {1030, "pawfan", {"AntiAddiction", "AntiAddiction： 未成年玩家当前无法进行游戏"}},
      {9002, "pawfan", {"AntiAddiction： 实名过程中点击了关闭实名窗"}},
      {500, "", {"get AccessToken exception:40002 message:login cancelled", "已登录", "请先登录再认证"}},
  };
  LoopbackServer server;
  for (const auto& c : cases) {
    log_->Clear();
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
    asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
    closedPort = probe.local_endpoint().port();
  }
  LoginImpl login(Settings(closedPort, 500, "pawfan"));
  LoginImpl::SetCurrent(&login);
  login.TapInit();
  ASSERT_TRUE(RunUntilLogged("网络连接失败，请重试"));
  RunFrames(3);
  EXPECT_FALSE(log_->Contains("尝试登录1"));
  EXPECT_FALSE(log_->Contains("AntiAddiction"));
}

TEST_F(LoginImplTest, EmptyUserNameIsNotSent) {
  LoginImpl login(Settings(0));
  login.LoginGame();
  EXPECT_TRUE(log_->Contains("获取玩家登录失败 重新登录"));
  EXPECT_FALSE(log_->Contains("send cmd"));
}

}  // namespace
}  // namespace session
