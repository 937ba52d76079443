#include "client/net/zo_network.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/foundation/event_system.h"
#include "client/foundation/loom.h"
#include "client/net/network_bridge.h"
#include "client/net/pb_reflector.h"
#include "client/net/protocol.h"
#include "client/net/test_server.h"
#include "client/net/zo_socket.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "wire/Player.pb.h"

namespace net {
namespace {

using namespace std::chrono_literals;
using loopback::Bytes;
using loopback::Clock;
using loopback::TestServer;

// Keeps every line and wakes whoever waits for one.
class WaitableLog : public engine::LogSink {
 public:
  void Write(const engine::LogLine& line) override {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    }
    changed_.notify_all();
  }
  bool Contains(const std::string& text, engine::LogLevel level) {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
      if (line.level == level && line.text == text) return true;
    }
    return false;
  }
  int CountStartingWith(const std::string& text) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& line : lines_) n += line.text.rfind(text, 0) == 0;
    return n;
  }
  bool AnyError() {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
      if (line.level == engine::LogLevel::Error) return true;
    }
    return false;
  }
  // Waits for the next line (or `slice`), so a caller polling the Loom wakes when work arrives.
  void WaitALittle(std::chrono::milliseconds slice) {
    std::unique_lock lock(mutex_);
    const std::size_t seen = lines_.size();
    changed_.wait_for(lock, slice, [&] { return lines_.size() != seen; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<engine::LogLine> lines_;
};

std::size_t ThreadCount() {
  // A sanitizer's helper thread starts with the first thread of the process; let it come first.
  static const bool warmedUp = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmedUp;
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A port on which nothing listens.
int ClosedPort() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

// A listener whose accept queue is full, so further connects get no answer at all.
class SilentListener {
 public:
  SilentListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 0);
    socklen_t size = sizeof(address);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 4; ++i) {
      int filler = ::socket(AF_INET, SOCK_STREAM, 0);
      ::fcntl(filler, F_SETFL, O_NONBLOCK);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
      fillers_.push_back(filler);
    }
  }
  ~SilentListener() {
    for (int f : fillers_) ::close(f);
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

class ZoNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::ClearSinks();
    engine::Log::AddSink(log);
    Protocol::InitProtoMsg();
    foundation::EventSystem::AddListener("NETWORK_DISCONNECT",
                                         foundation::EventDispatcher([this](foundation::EventParams) { ++losses; }));
    network = ZoNetwork::Instance();
  }
  void TearDown() override {
    network->Close();
    foundation::Loom::Drain();
    engine::Engine::Shutdown();
    engine::Log::RemoveSink(log);
  }

  // Drains the Loom as the frame loop would, until `done` or the limit.
  template <typename Done>
  bool Pump(Done done, std::chrono::milliseconds limit = 10s) {
    const auto end = Clock::now() + limit;
    while (true) {
      foundation::Loom::Drain();
      if (done()) return true;
      if (Clock::now() >= end) return false;
      log->WaitALittle(2ms);
    }
  }

  int ConnectTo(const std::string& host, int port) {
    int result = -1;
    network->Connect(host, port, [&](int code) { result = code; });
    Pump([&] { return result != -1; });
    return result;
  }

  std::shared_ptr<WaitableLog> log = std::make_shared<WaitableLog>();
  ZoNetwork* network = nullptr;
  int losses = 0;
};

TEST_F(ZoNetworkTest, ConnectReportsItsResultOnTheMainThread) {
  TestServer server;
  SilentListener silent;
  const int closedPort = ClosedPort();
  network->SetOptions({300, 1000});
  struct Case {
    const char* name;
    int port;
    int result;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"accepting", server.port(), 0, ">>>>>> connect succeed.127.0.0.1:"},
      {"refused", closedPort, 1, ">>>>>> connect failed,please retry.127.0.0.1:"},
      {"never answered", silent.port(), 1, ">>>>>> connect failed,please retry.127.0.0.1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mainThread = std::this_thread::get_id();
    std::thread::id calledOn;
    int result = -1;
    const auto started = Clock::now();
    network->Connect("127.0.0.1", c.port, [&](int code) {
      result = code;
      calledOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(Pump([&] { return result != -1; }));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(calledOn, mainThread);
    EXPECT_EQ(network->IsConnect(), c.result == 0);
    EXPECT_TRUE(log->Contains(c.line + std::to_string(c.port), c.result == 0 ? engine::LogLevel::Info
                                                                                : engine::LogLevel::Error));
    if (c.port == silent.port()) {
      EXPECT_GE(Clock::now() - started, 300ms);
    }
    network->Close();
  }
  EXPECT_EQ(losses, 0);
}

TEST_F(ZoNetworkTest, AnAddressThatDoesNotResolveEndsWithoutAResult) {
  const std::size_t threadsBefore = ThreadCount();
  int result = -1;
  network->Connect("no-such-host.invalid", 15521, [&](int code) { result = code; });
  ASSERT_TRUE(Pump([&] { return log->Contains("GetHostAddresses Error:no-such-host.invalid", engine::LogLevel::Error); }));
  network->Close();
  foundation::Loom::Drain();
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(network->IsConnect());
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST_F(ZoNetworkTest, FramesReachTheirHandlersInOrderUntilAFrameTooShortStopsReading) {
  TestServer server;
  network->SendMsg(Protocol::C2S_CHESS_ROLL, std::string());  // not connected yet: dropped quietly
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  EXPECT_EQ(server.FrameCount(0), 0u);

  const auto mainThread = std::this_thread::get_id();
  std::vector<std::uint32_t> coins;
  std::vector<int> codes;
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, MsgHandler([&](int code, const MessagePtr& message) {
                            EXPECT_EQ(std::this_thread::get_id(), mainThread);
                            codes.push_back(code);
                            coins.push_back(dynamic_cast<const PlayerInfo&>(*message).coin());
                          }));
  auto frame = [](std::uint32_t coin, std::uint16_t code) {
    PlayerInfo info;
    info.set_coin(coin);
    Bytes body = NetworkBridge::Encode(info);
    const auto length = static_cast<std::uint16_t>(6 + body.size());
    Bytes bytes(length);
    bytes[0] = static_cast<std::uint8_t>(length);
    bytes[1] = static_cast<std::uint8_t>(length >> 8);
    bytes[2] = 0x01;
    bytes[3] = 0x11;
    bytes[4] = static_cast<std::uint8_t>(code);
    bytes[5] = static_cast<std::uint8_t>(code >> 8);
    std::copy(body.begin(), body.end(), bytes.begin() + 6);
    return bytes;
  };
  Bytes stream;
  for (std::uint32_t coin = 1; coin <= 5; ++coin) {
    const Bytes f = frame(coin, static_cast<std::uint16_t>(coin == 3 ? 7 : 0));
    stream.insert(stream.end(), f.begin(), f.end());
  }
  // Sent in two writes that cut a frame in half.
  server.Write(0, Bytes(stream.begin(), stream.begin() + 9));
  server.Write(0, Bytes(stream.begin() + 9, stream.end()));
  ASSERT_TRUE(Pump([&] { return coins.size() == 5; }));
  EXPECT_EQ(coins, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 7, 0, 0}));

  // A length of 5 cannot hold the header: reading stops, later frames are never delivered.
  Bytes broken = {0x05, 0x00, 0x01, 0x11, 0x00};
  const Bytes after = frame(6, 0);
  broken.insert(broken.end(), after.begin(), after.end());
  server.Write(0, broken);
  ASSERT_TRUE(Pump([&] { return log->AnyError(); }));
  server.Write(0, frame(7, 0));
  Pump([] { return false; }, 50ms);
  EXPECT_EQ(coins.size(), 5u);
  EXPECT_EQ(log->CountStartingWith(">>>>>> frame of 5 bytes is shorter than its 6-byte header"), 1);
  EXPECT_EQ(losses, 0);
}

TEST_F(ZoNetworkTest, AServerThatClosesRunsTheLossActionInTheNextDrain) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  server.Close(0);
  ASSERT_TRUE(Pump([&] { return losses == 1; }));
  EXPECT_FALSE(network->IsConnect());
  EXPECT_TRUE(log->Contains(">>>>>> end receive get length 0. disconnect", engine::LogLevel::Error));
  EXPECT_TRUE(log->Contains("NETWORK_DISCONNECT", engine::LogLevel::Info));
  EXPECT_TRUE(log->Contains("打开页面", engine::LogLevel::Info));
}

TEST_F(ZoNetworkTest, ReadErrorIsLoggedAndOnlyTheWatchdogReportsTheLoss) {
  for (const bool heartbeat : {false, true}) {
    SCOPED_TRACE(heartbeat ? "heartbeat running" : "no heartbeat");
    TestServer server;
    losses = 0;
    ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
    ASSERT_TRUE(server.WaitForConnections(1));
    const int resetsBefore = log->CountStartingWith(">>>>>> Connection reset");
    server.Reset(0);
    ASSERT_TRUE(Pump([&] { return log->CountStartingWith(">>>>>> Connection reset") > resetsBefore; }));
    // Started after the read error, the heartbeat's first ping finds the socket down and is
    // dropped, so no refused write can report the loss before the watchdog does.
    if (heartbeat) network->StartHeart(1, Protocol::C2S_PING);
    if (heartbeat) {
      // The watchdog reports within 1.5 periods; the limit is loose for loaded machines.
      ASSERT_TRUE(Pump([&] { return losses == 1; }, 10s));
      EXPECT_TRUE(log->Contains("网络连接断开", engine::LogLevel::Error));
    } else {
      Pump([] { return false; }, 50ms);
      EXPECT_EQ(losses, 0);
    }
    EXPECT_FALSE(log->Contains(">>>>>> end receive get length 0. disconnect", engine::LogLevel::Error));
    network->Close();
  }
}

TEST_F(ZoNetworkTest, TheWatchdogReportsASilentServerWithinOneToTwoIntervals) {
  TestServer server;  // reads, never answers
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  const auto started = Clock::now();
  network->StartHeart(1, Protocol::C2S_PING);
  ASSERT_TRUE(Pump([&] { return losses == 1; }, 5s));
  const auto elapsed = Clock::now() - started;
  EXPECT_GE(elapsed, 1000ms);
  EXPECT_LE(elapsed, 2500ms);
  EXPECT_TRUE(log->Contains("网络连接断开", engine::LogLevel::Error));
  EXPECT_FALSE(network->IsConnect());
}

TEST_F(ZoNetworkTest, HeartbeatsGoOutAtOnceAndThenEveryIntervalAsFourBytes) {
  TestServer server({.answerPings = true});
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  const std::size_t threadsConnected = ThreadCount();
  const auto started = Clock::now();
  network->StartHeart(1, Protocol::C2S_PING);
  ASSERT_TRUE(server.WaitForFrames(0, 3));
  const auto frames = server.Frames(0);
  EXPECT_EQ(server.ByteCount(0), 12u);  // each one 00 02 01 10
  for (const auto& f : frames) {
    EXPECT_EQ(f.id, Protocol::C2S_PING);
    EXPECT_TRUE(f.body.empty());
  }
  EXPECT_LT(frames[0].at - started, 500ms);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const auto gap = frames[i].at - frames[i - 1].at;
    EXPECT_GT(gap, 800ms);
    EXPECT_LT(gap, 1500ms);
  }
  foundation::Loom::Drain();
  EXPECT_EQ(losses, 0);  // the answers kept the silence clock reset
  EXPECT_TRUE(network->IsConnect());

  network->Close();
  EXPECT_EQ(ThreadCount(), threadsConnected - 1);  // the socket's thread; heartbeat and watchdog ended too
}

TEST_F(ZoNetworkTest, StartingTheHeartbeatAgainReplacesTheRunningOne) {
  TestServer server({.answerPings = true});
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  const std::size_t threadsBefore = ThreadCount();
  network->StartHeart(1, Protocol::C2S_PING);
  network->StartHeart(1, Protocol::C2S_PING);
  EXPECT_EQ(ThreadCount(), threadsBefore + 2);  // one timer, one watchdog
  EXPECT_EQ(log->CountStartingWith(">>>>>> heart beat stop"), 1);
  // Two sends at once, then one per interval: a doubled heartbeat would send two at 1 s.
  EXPECT_FALSE(server.WaitForFrames(0, 4, 1500ms));
  EXPECT_EQ(server.FrameCount(0), 3u);
}

TEST_F(ZoNetworkTest, FramesFromTheMainAndTheHeartbeatThreadNeverInterleave) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  constexpr int kFrames = 10000;
  auto body = [](int seq) {
    Bytes b(static_cast<std::size_t>(4 + (seq * 97) % 3000));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(seq * 31 + static_cast<int>(i));
    return b;
  };
  std::thread heartbeatThread([&] {
    for (int i = 0; i < kFrames; ++i) network->SendMsg(Protocol::C2S_PING, std::string());
  });
  for (int seq = 0; seq < kFrames; ++seq) network->SendMsg(Protocol::C2S_CHESS_BUY, body(seq));
  heartbeatThread.join();

  ASSERT_TRUE(server.WaitForFrames(0, 2 * kFrames, 60s));
  EXPECT_EQ(server.PendingBytes(0), 0u);
  int pings = 0;
  int next = 0;
  for (const auto& f : server.Frames(0)) {
    if (f.id == Protocol::C2S_PING) {
      EXPECT_TRUE(f.body.empty());
      ++pings;
    } else {
      ASSERT_EQ(f.id, Protocol::C2S_CHESS_BUY);
      ASSERT_EQ(f.body, body(next)) << "frame " << next;
      ++next;
    }
  }
  EXPECT_EQ(pings, kFrames);
  EXPECT_EQ(next, kFrames);
  EXPECT_EQ(losses, 0);
}

TEST_F(ZoNetworkTest, CloseDuringAReadStopsQuietly) {
  TestServer server;
  const std::size_t threadsBefore = ThreadCount();
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  network->StartHeart(10, Protocol::C2S_PING);
  ASSERT_TRUE(server.WaitForFrames(0, 1));
  network->Close();
  EXPECT_FALSE(network->IsConnect());
  EXPECT_EQ(ThreadCount(), threadsBefore);
  ASSERT_TRUE(server.WaitForEnd(0));
  Pump([] { return false; }, 50ms);
  EXPECT_EQ(losses, 0);
  EXPECT_FALSE(log->AnyError());
}

TEST_F(ZoNetworkTest, ConnectClosesThePreviousConnectionWithoutALoss) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForEnd(0));  // the first one was closed by the client
  Pump([] { return false; }, 50ms);
  EXPECT_EQ(losses, 0);
  EXPECT_TRUE(network->IsConnect());

  // A body too long for the length field fails at the sender and writes nothing.
  EXPECT_THROW(network->SendMsg(Protocol::C2S_CHESS_BUY, Bytes(65534)), std::overflow_error);
  network->SendMsg(Protocol::C2S_CHESS_ROLL, std::string());
  ASSERT_TRUE(server.WaitForFrames(1, 1));
  EXPECT_EQ(server.Frames(1)[0].id, Protocol::C2S_CHESS_ROLL);
  EXPECT_EQ(server.ByteCount(1), 4u);
}

TEST(ZoSocketTest, AWriteThePeerRefusesReportsTheLoss) {
  auto log = std::make_shared<WaitableLog>();
  engine::Log::ClearSinks();
  engine::Log::AddSink(log);
  TestServer server;
  ZoSocket socket;
  std::promise<int> connected;
  socket.Connect("127.0.0.1", server.port(), [&](int code) { connected.set_value(code); });
  ASSERT_EQ(connected.get_future().get(), 0);
  std::atomic<int> lost{0};
  socket.SetHandlers([&] { ++lost; }, nullptr);  // no read is posted: only the write can notice
  ASSERT_TRUE(server.WaitForConnections(1));
  server.Reset(0);
  for (int i = 0; i < 200 && lost.load() == 0; ++i) {
    socket.SendAsync({0x00, 0x02, 0x07, 0x13});
    log->WaitALittle(5ms);
  }
  EXPECT_EQ(lost.load(), 1);
  EXPECT_FALSE(socket.IsConnect());
  EXPECT_GE(log->CountStartingWith(">>>>>> send error:"), 1);
  socket.Close();
  engine::Log::RemoveSink(log);
}

}  // namespace
}  // namespace net
