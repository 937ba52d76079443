/*
 * Runs ZoNetwork against real loopback sockets while the test body plays the main thread. Socket
 * events arrive on other threads and show up in the log, the state and the inbox; connect results,
 * frame handlers and the loss event run once the test drains the Loom. Pump waits with draining
 * and WaitableLog::WaitUntil waits without it, which lets a test look at what was noticed before
 * it was handled. Timers normally run on a virtual clock that the test advances by hand, so ten
 * seconds of silence cost no real time. The last test uses a ZoSocket on its own, with no
 * ZoNetwork or Loom involved.
 */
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
#include "client/net/thread_scheduler.h"
#include "client/net/virtual_net_scheduler.h"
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
  // Lines come from the socket's threads as well as the test's. The lock is released before the
  // notification, so a woken waiter does not block on it at once.
  void Write(const engine::LogLine& line) override {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    }
    changed_.notify_all();
  }
  // Needs the whole text and the level to match; CountStartingWith is for lines whose tail varies
  // or whose number matters.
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
    // `rfind` with position 0 can match at the start alone, so this adds 1 for a line that begins
    // with `text` and 0 otherwise.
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
  // Polls `done` at every line and at least every 2 ms, at most `limit`.
  template <typename Done>
  bool WaitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // `done` runs without the lock held, so it may query this log or the network. It is tested
    // before the time limit, so a limit of 0 ms still gives one look. The Loom is not drained
    // here: tasks posted meanwhile stay queued.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      WaitALittle(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Lets a test with several cases count a line per case rather than over the whole run.
  void Forget() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  // Waits for the next line (or `slice`), so a caller polling the Loom wakes when work arrives.
  void WaitALittle(std::chrono::milliseconds slice) {
    std::unique_lock lock(mutex_);
    // The count is taken under the lock that the wait then gives up, so a line written in between
    // cannot be missed. A line written before this call does not end the wait; the slice bounds
    // that delay.
    const std::size_t seen = lines_.size();
    changed_.wait_for(lock, slice, [&] { return lines_.size() != seen; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<engine::LogLine> lines_;
};

// Linux lists one directory per live thread of the process under /proc/self/task. Tests compare
// the count before a connection with the count after Close to show that its threads have ended.
std::size_t ThreadCount() {
  // A sanitizer's helper thread starts with the first thread of the process; let it come first.
  static const bool warmedUp = [] {
    // Joined at once, so this thread itself is not part of the count.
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
  // Binding to port 0 makes the kernel pick a free port. The acceptor closes as the function
  // returns, after the number has been read, so a connect to that port is refused.
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

// A listener whose accept queue is full, so further connects get no answer at all.
class SilentListener {
 public:
  // With a backlog of 0, a few connects that are never accepted fill the queue, and Linux then
  // leaves further attempts unanswered. A client sees neither success nor refusal, so its own
  // time-out has to end the attempt.
  SilentListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 0);
    // The bind asked for port 0; this writes the port actually chosen back into `address`, which
    // the fillers then connect to.
    socklen_t size = sizeof(address);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // The sockets are non-blocking because the connects that find the queue full would otherwise
    // hang the constructor.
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

// Gives each test a fresh log, the registered message types and a network on virtual time. It
// counts loss events and holds the two helpers that stand in for the frame loop.
class ZoNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Earlier sinks go first, so the log holds this test's lines. The scheduler is set last, but
    // before a test connects, because the heartbeat and the watchdog take it when they start.
    engine::Log::ClearSinks();
    engine::Log::AddSink(log);
    Protocol::InitProtoMsg();
    foundation::EventSystem::AddListener(ZoNetwork::kDisconnectEvent,
                                         foundation::EventDispatcher([this](foundation::EventParams) { ++losses; }));
    network = ZoNetwork::Instance();
    network->SetScheduler(clock);
  }
  void TearDown() override {
    // Close precedes the drain: connect results and loss notices still queued then find no current
    // socket and return without calling back into the finished test. The sink goes last, so lines
    // written during shutdown are still kept.
    network->Close();
    foundation::Loom::Drain();
    engine::Engine::Shutdown();
    engine::Log::RemoveSink(log);
  }

  // Drains the Loom as the frame loop would, until `done` or the limit.
  template <typename Done>
  bool Pump(Done done, std::chrono::milliseconds limit = 10s) {
    // The drain runs on the calling thread, so handlers and results run there too. `done` is
    // tested after a drain and before the limit, so work that arrived just in time counts. A
    // `done` that is never true simply lets time pass with the Loom running.
    const auto end = Clock::now() + limit;
    while (true) {
      foundation::Loom::Drain();
      if (done()) return true;
      if (Clock::now() >= end) return false;
      log->WaitALittle(2ms);
    }
  }

  int ConnectTo(const std::string& host, int port) {
    // -1 means no result yet, as Connect reports 0 or 1. If it comes back, the attempt did not
    // report within Pump's limit.
    int result = -1;
    network->Connect(host, port, [&](int code) { result = code; });
    Pump([&] { return result != -1; });
    return result;
  }

  std::shared_ptr<WaitableLog> log = std::make_shared<WaitableLog>();
  // Heartbeat, watchdog and stall clock run on virtual time unless a test says otherwise.
  std::shared_ptr<VirtualNetScheduler> clock = std::make_shared<VirtualNetScheduler>();
  ZoNetwork* network = nullptr;
  // Counts the disconnect event, which is raised by the loss action alone. A deliberate Close, a
  // replaced connection and a failed attempt leave it at 0.
  int losses = 0;
};

TEST_F(ZoNetworkTest, ConnectReportsItsResultOnTheMainThread) {
  TestServer server;
  SilentListener silent;
  // Picked while both listeners hold their ports, so it differs from theirs.
  const int closedPort = ClosedPort();
  // The first value is the connect time-out and the second the watchdog period, in milliseconds;
  // the remaining options keep their defaults.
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
    EXPECT_TRUE(log->Contains(c.line + std::to_string(c.port),
                              c.result == 0 ? engine::LogLevel::Info : engine::LogLevel::Error));
    // The unanswered attempt must last at least the 300 ms time-out, which shows that the time-out
    // ended it and not a refusal.
    if (c.port == silent.port()) {
      EXPECT_GE(Clock::now() - started, 300ms);
    }
    network->Close();
  }
  EXPECT_EQ(losses, 0);
}

TEST_F(ZoNetworkTest, AnAddressThatDoesNotResolveEndsWithoutAResult) {
  // Taken before the attempt; the same count after Close shows that a failed lookup leaves no
  // thread behind.
  const std::size_t threadsBefore = ThreadCount();
  int result = -1;
  // The .invalid domain is reserved and never resolves. The attempt then ends with a log line and
  // no call of the result, so the test waits for the line.
  network->Connect("no-such-host.invalid", 15521, [&](int code) { result = code; });
  ASSERT_TRUE(
      Pump([&] { return log->Contains("GetHostAddresses Error:no-such-host.invalid", engine::LogLevel::Error); }));
  network->Close();
  foundation::Loom::Drain();
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(network->IsConnect());
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

// A server frame: 16-bit little-endian total length, identifier, code, body.
Bytes ServerFrame(std::uint32_t id, std::uint16_t code, const Bytes& body = {}) {
  // The length counts its own two bytes and the rest of the header: an empty body gives 6, sent as
  // 06 00.
  const auto length = static_cast<std::uint16_t>(6 + body.size());
  Bytes bytes = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                 static_cast<std::uint8_t>(id),     static_cast<std::uint8_t>(id >> 8),
                 static_cast<std::uint8_t>(code),   static_cast<std::uint8_t>(code >> 8)};
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

Bytes CoinFrame(std::uint32_t coin, std::uint16_t code = 0) {
  PlayerInfo info;
  info.set_coin(coin);
  return ServerFrame(Protocol::S2C_PLAYER_INFO, code, NetworkBridge::Encode(info));
}

TEST_F(ZoNetworkTest, FramesReachTheirHandlersInOrderUntilAFrameTooShortEndsTheConnection) {
  TestServer server;
  // SendMsg returns before it builds a frame when there is no connected socket; the frame count of
  // 0 below shows that nothing was kept for later either.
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
  Bytes stream;
  for (std::uint32_t coin = 1; coin <= 5; ++coin) {
    // Frame 3 alone carries code 7, so a code attached to the wrong frame would show in the list
    // of codes.
    const Bytes f = CoinFrame(coin, static_cast<std::uint16_t>(coin == 3 ? 7 : 0));
    stream.insert(stream.end(), f.begin(), f.end());
  }
  // Sent in two writes that cut a frame in half.
  server.Write(0, Bytes(stream.begin(), stream.begin() + 9));
  server.Write(0, Bytes(stream.begin() + 9, stream.end()));
  ASSERT_TRUE(Pump([&] { return coins.size() == 5; }));
  EXPECT_EQ(coins, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 7, 0, 0}));

  // A length of 5 cannot hold the header: with no heartbeat running, the connection still ends
  // at once, what came before it is handled and nothing after it.
  Bytes broken = CoinFrame(6);
  // Length 5, identifier 0x1101 and one byte of the code. The frame matches its own length but is
  // under the 6-byte header, so parsing throws instead of skipping it.
  const Bytes bad = {0x05, 0x00, 0x01, 0x11, 0x00};
  broken.insert(broken.end(), bad.begin(), bad.end());
  const Bytes after = CoinFrame(7);
  broken.insert(broken.end(), after.begin(), after.end());
  server.Write(0, broken);
  ASSERT_TRUE(Pump([&] { return losses == 1; }));
  // Coin 6 was queued before the bad frame, and the loss action hands over what is queued before
  // it closes. Coin 7 lies behind the bad frame and is never parsed.
  EXPECT_EQ(coins, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  // The loss action closes the network before it raises the event, so the state is already closed
  // by the time `losses` is 1.
  EXPECT_EQ(network->state(), ConnectionState::closed);
  EXPECT_EQ(network->lastFailure(), ConnectionFailure::badFrame);
  EXPECT_FALSE(network->IsConnect());
  EXPECT_EQ(log->CountStartingWith(">>>>>> frame of 5 bytes is shorter than its 6-byte header"), 1);
  ASSERT_TRUE(server.WaitForEnd(0));
}

// An orderly close by the server reaches the client as a read of 0 bytes. The log lines follow the
// path from there: the socket's notice, the loss itself, and the action run from the Loom.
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

// Each way a connection or an attempt ends, as the state and lastFailure tell it.
TEST_F(ZoNetworkTest, LastFailureTellsWhyTheConnectionEnded) {
  const int closedPort = ClosedPort();
  SilentListener silentListener;
  network->SetOptions({.connectTimeoutMs = 300});
  struct Case {
    const char* name;
    bool heartbeat;
    ConnectionFailure failure;
    int losses;
    // Another true report: with the heartbeat running, its write may meet the reset before the read.
    ConnectionFailure orElse = ConnectionFailure::none;
  };
  const std::vector<Case> cases = {
      {"refused", false, ConnectionFailure::refused, 0},
      {"connect timed out", false, ConnectionFailure::timedOut, 0},
      {"closed by the peer", false, ConnectionFailure::closedByPeer, 1},
      {"reset by the peer, no heartbeat", false, ConnectionFailure::closedByPeer, 1},
      {"reset by the peer, heartbeat running", true, ConnectionFailure::closedByPeer, 1,
       ConnectionFailure::writeFailed},
      {"bad frame", false, ConnectionFailure::badFrame, 1},
      {"silent", true, ConnectionFailure::silent, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    auto expected = [&](ConnectionFailure f) {
      // The second reason counts only where a case names one; otherwise a reported `none` would
      // match the default.
      return f == c.failure || (c.orElse != ConnectionFailure::none && f == c.orElse);
    };
    TestServer server;
    losses = 0;
    int port = server.port();
    if (name == "refused") port = closedPort;
    if (name == "connect timed out") port = silentListener.port();
    int result = -1;
    network->Connect("127.0.0.1", port, [&](int code) { result = code; });
    // Nothing has been drained since Connect, so even a refusal that has already come in cannot
    // have changed the state yet.
    EXPECT_EQ(network->state(), ConnectionState::connecting);
    EXPECT_EQ(network->lastFailure(), ConnectionFailure::none);
    ASSERT_TRUE(Pump([&] { return result != -1; }));
    if (c.failure == ConnectionFailure::refused || c.failure == ConnectionFailure::timedOut) {
      EXPECT_EQ(result, 1);
    } else {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(network->state(), ConnectionState::connected);
      ASSERT_TRUE(server.WaitForConnections(1));
      if (c.heartbeat) {
        network->StartHeart(10, Protocol::C2S_PING);
        EXPECT_EQ(network->state(), ConnectionState::alive);
      }
      if (name.starts_with("closed")) server.Close(0);
      if (name.starts_with("reset")) server.Reset(0);
      // A length of 1 is less than the header, so two bytes are enough to end the connection.
      if (name == "bad frame") server.Write(0, {0x01, 0x00});
      // With a 10-second heartbeat and checks at 0.5 s, 1.5 s and so on, the check at 10.5 s is
      // the first to find more than 10 s of silence; 11 s takes in that check.
      if (name == "silent") clock->AdvanceBy(11s);
      // Noticed off the main thread: lost at once, closed by the loss action in the next drain.
      ASSERT_TRUE(log->WaitUntil([&] { return network->state() == ConnectionState::lost; }));
      // WaitUntil left the Loom alone, so the loss is already visible in the state while its event
      // is still queued.
      EXPECT_EQ(losses, 0);
    }
    // Read before the drain for a loss, to be compared with the value after it: the Close inside
    // the loss action must not overwrite the reason.
    const ConnectionFailure noticed = network->lastFailure();
    ASSERT_TRUE(Pump([&] { return losses == c.losses && network->state() == ConnectionState::closed; }));
    EXPECT_TRUE(expected(noticed)) << ToString(noticed);
    EXPECT_EQ(network->lastFailure(), noticed) << "the reason stays once the loss is handled";
    EXPECT_FALSE(network->IsConnect());
    network->Close();
  }
}

// Two limits lead to a loss here. With a heartbeat, silence longer than its interval counts; with
// or without one, a frame that was begun and gets no further bytes does too, by the interval or
// else by the default stall limit of 10000 ms. Complete frames followed by quiet, with no
// heartbeat running, are no fault and must never be reported.
TEST_F(ZoNetworkTest, TheWatchdogReportsSilenceAfterOneIntervalOfVirtualTime) {
  struct Case {
    const char* name;
    bool answerPings;
    bool heartbeat;
    Bytes written;          // by the server right after the connection
    std::uint32_t waitFor;  // a frame of `written` that shows the client has read it, or 0
    int lossAtMs;           // 0: never within a minute
  };
  const Bytes half = [] {
    Bytes b = CoinFrame(1);
    const Bytes begun = {0x20, 0x00, 0x01};  // a 32-byte frame of which 3 bytes came
    b.insert(b.end(), begun.begin(), begun.end());
    return b;
  }();
  const std::vector<Case> cases = {
      // Checks fall at 0.5 s, 1.5 s ...: the first to see more than 10 s of silence is at 10.5 s.
      {"silent server", false, true, {}, 0, 10'500},
      {"server answering every heartbeat", true, true, {}, 0, 0},
      {"unfinished frame before the heartbeat", false, false, half, Protocol::S2C_PLAYER_INFO, 10'500},
      {"unfinished frame with the heartbeat", true, true, half, Protocol::S2C_PLAYER_INFO, 10'500},
      {"whole frames and no heartbeat", false, false, CoinFrame(1), Protocol::S2C_PLAYER_INFO, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server({.answerPings = c.answerPings});
    losses = 0;
    int pings = 0;
    int seen = 0;
    // The previous case's handlers refer to that round's `pings` and `seen`, which no longer
    // exist, so they are removed before new ones are registered.
    NetworkBridge::Clear();
    NetworkBridge::Register(Protocol::C2S_PING, MsgHandler([&](int, const MessagePtr&) { ++pings; }));
    if (c.waitFor) NetworkBridge::Register(c.waitFor, MsgHandler([&](int, const MessagePtr&) { ++seen; }));
    ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
    ASSERT_TRUE(server.WaitForConnections(1));
    if (!c.written.empty()) {
      server.Write(0, c.written);
      ASSERT_TRUE(Pump([&] { return seen == 1; }));
    }
    if (c.heartbeat) network->StartHeart(10, Protocol::C2S_PING);
    // StartHeart sends its first beat at once, so one answer is due before virtual time has moved
    // at all.
    int beatsSent = c.heartbeat ? 1 : 0;
    int lossAt = 0;
    // A second of virtual time at a time; an answering server's answer is in before time moves on.
    for (int ms = 1000; ms <= 60'000 && lossAt == 0; ms += 1000) {
      // Skipped when an unfinished frame was written: the client takes the answers as the rest of
      // that frame, so they never reach the ping handler.
      if (c.answerPings && c.written.empty()) {
        ASSERT_TRUE(Pump([&] { return pings == beatsSent; }));
      }
      clock->AdvanceBy(1s);
      // Beats after the first fall on whole multiples of 10 s, and the step just made has reached
      // `ms`.
      if (c.heartbeat && ms % 10'000 == 0) ++beatsSent;
      // The watchdog's check runs within the advance, so one look is enough. Checks fall halfway
      // through each step: a loss first seen at `ms` = 11000 happened at 10500.
      if (log->WaitUntil([&] { return network->state() == ConnectionState::lost; }, 0ms)) lossAt = ms - 500;
    }
    EXPECT_EQ(lossAt, c.lossAtMs);
    Pump([&] { return losses == (c.lossAtMs ? 1 : 0); });
    EXPECT_EQ(losses, c.lossAtMs ? 1 : 0);
    if (c.lossAtMs) {
      EXPECT_EQ(network->lastFailure(), ConnectionFailure::silent);
      // One line, although the clock ran on after the check: once the watchdog has reported, its
      // later checks return at once.
      EXPECT_EQ(log->CountStartingWith("网络连接断开"), 1);
    }
    network->Close();
    log->Forget();
  }
}

TEST_F(ZoNetworkTest, HeartbeatsGoOutAtOnceAndThenEveryIntervalAsFourBytes) {
  TestServer server({.answerPings = true});
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  int pings = 0;
  NetworkBridge::Register(Protocol::C2S_PING, MsgHandler([&](int, const MessagePtr&) { ++pings; }));
  network->StartHeart(10, Protocol::C2S_PING);
  // Just before each interval a marker frame goes out from the main thread: a heartbeat sent too
  // early would come before it, one sent late or never would be missing after it.
  for (int beat = 1; beat <= 3; ++beat) {
    // The answer to the previous beat must be in before time moves, or the silence clock would
    // keep an old time and the watchdog could report a loss.
    ASSERT_TRUE(Pump([&] { return pings == beat; }));
    clock->AdvanceBy(9999ms);
    network->SendMsg(Protocol::C2S_CHESS_ROLL, std::string());
    clock->AdvanceBy(1ms);
  }
  // Beats at 0, 10, 20 and 30 s make four, and the markers sent 1 ms before the last three of them
  // make seven.
  ASSERT_TRUE(server.WaitForFrames(0, 7));
  std::vector<std::uint32_t> ids;
  for (const auto& f : server.Frames(0)) {
    ids.push_back(f.id);
    EXPECT_TRUE(f.body.empty());
  }
  const auto P = Protocol::C2S_PING;
  const auto R = Protocol::C2S_CHESS_ROLL;
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{P, R, P, R, P, R, P}));
  EXPECT_EQ(server.ByteCount(0), 7 * 4u);  // each one 00 02 01 10 or 00 02 07 13
  foundation::Loom::Drain();
  EXPECT_EQ(losses, 0);  // the answers kept the silence clock reset
  EXPECT_EQ(network->state(), ConnectionState::alive);
}

TEST_F(ZoNetworkTest, StartingTheHeartbeatAgainReplacesTheRunningOne) {
  TestServer server({.answerPings = true});
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  network->StartHeart(10, Protocol::C2S_PING);
  network->StartHeart(10, Protocol::C2S_PING);
  // The first start finds no heartbeat to stop, so the single line belongs to the second start
  // replacing the first.
  EXPECT_EQ(log->CountStartingWith(">>>>>> heart beat stop"), 1);
  // Two sends at once, then one per interval: a doubled heartbeat would send two at 10 s.
  clock->AdvanceBy(10s);
  // Sent after the beat due at 10 s. Frames arrive in the order written, so a second beat at that
  // time would stand before this marker.
  network->SendMsg(Protocol::C2S_CHESS_ROLL, std::string());
  ASSERT_TRUE(server.WaitForFrames(0, 4));
  std::vector<std::uint32_t> ids;
  for (const auto& f : server.Frames(0)) ids.push_back(f.id);
  const auto P = Protocol::C2S_PING;
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{P, P, P, Protocol::C2S_CHESS_ROLL}));
}

TEST_F(ZoNetworkTest, AFloodStopsReadingUntilTheMainThreadCatchesUp) {
  constexpr std::size_t kLimit = 64;
  constexpr int kFrames = 5000;
  // A budget of 0 is used up as soon as one frame is handled, so the test can step through the
  // queue frame by frame.
  network->SetOptions({.maxQueuedFrames = kLimit, .drainBudgetMs = 0});
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  std::vector<std::uint32_t> coins;
  std::size_t mostQueued = 0;
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, MsgHandler([&](int, const MessagePtr& message) {
                            coins.push_back(dynamic_cast<const PlayerInfo&>(*message).coin());
                            // Measured inside the handler, while the socket's thread may be adding
                            // frames, so it catches peaks that a look between drains would miss.
                            mostQueued = std::max(mostQueued, network->queuedFrames());
                          }));
  Bytes flood;
  for (int coin = 1; coin <= kFrames; ++coin) {
    const Bytes f = CoinFrame(static_cast<std::uint32_t>(coin));
    flood.insert(flood.end(), f.begin(), f.end());
  }
  server.Write(0, flood);
  // Frames of one read may pass the limit; nothing is read after that until the queue shrinks.
  const std::size_t perRead = ZoSocket::receiveBufferSize / CoinFrame(1).size() + 1;
  ASSERT_TRUE(log->WaitUntil([&] { return network->readingPaused(); }));
  // Reading pauses when the queue is over the limit, not at it, and this is checked after a whole
  // read. So at least 65 frames wait, and at most the limit plus one read's worth.
  EXPECT_GT(network->queuedFrames(), kLimit);
  EXPECT_LE(network->queuedFrames(), kLimit + perRead);
  // With no budget, each drain hands over one frame.
  foundation::Loom::Drain();
  EXPECT_EQ(coins.size(), 1u);
  foundation::Loom::Drain();
  EXPECT_EQ(coins.size(), 2u);
  // Brings back the default budget of 8 ms, so a drain hands over many frames, and keeps the limit
  // at 64. Reading resumes once 32 or fewer wait, and the flood goes through in repeated pauses.
  network->SetOptions({.maxQueuedFrames = kLimit});
  ASSERT_TRUE(Pump([&] { return coins.size() == kFrames; }, 60s));
  // Coins were numbered from 1 as sent, so this finds a frame lost, doubled or out of order across
  // the pauses.
  for (int i = 0; i < kFrames; ++i) ASSERT_EQ(coins[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(i + 1));
  EXPECT_LE(mostQueued, kLimit + perRead);
  EXPECT_EQ(network->queuedFrames(), 0u);
  EXPECT_EQ(losses, 0);
}

TEST_F(ZoNetworkTest, AHandlerErrorLeavesTheFramesBehindItForTheNextDrain) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  std::vector<std::uint32_t> coins;
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, MsgHandler([&](int, const MessagePtr& message) {
                            coins.push_back(dynamic_cast<const PlayerInfo&>(*message).coin());
                            // Fails on the first frame alone, so the second can show that the
                            // queue goes on.
                            if (coins.size() == 1) throw std::runtime_error("handler failed");
                          }));
  Bytes both = CoinFrame(1);
  const Bytes second = CoinFrame(2);
  both.insert(both.end(), second.begin(), second.end());
  server.Write(0, both);
  // Both frames must be queued before the first drain; otherwise the second could come in later
  // and reach its handler through a drain of its own.
  ASSERT_TRUE(log->WaitUntil([&] { return network->queuedFrames() == 2; }));
  // The handler's error ends this drain after one frame. Before passing the error on, the
  // dispatcher posts another drain for the next round, which is where coin 2 is handled.
  foundation::Loom::Drain();
  EXPECT_EQ(coins, (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(log->AnyError());
  foundation::Loom::Drain();
  EXPECT_EQ(coins, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(ZoNetworkTest, FramesFromTheMainAndTheHeartbeatThreadNeverInterleave) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  constexpr int kFrames = 10000;
  auto body = [](int seq) {
    // Sizes run from 4 to 3003 bytes and the content depends on `seq`, so a ping written into the
    // middle of a body, or two bodies swapped, would fail the comparison. For `seq` 1 the body has
    // 101 bytes, starting at 31.
    Bytes b(static_cast<std::size_t>(4 + (seq * 97) % 3000));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(seq * 31 + static_cast<int>(i));
    return b;
  };
  // Calls SendMsg at the same time as the loop below it, as a heartbeat on a thread of its own
  // does.
  std::thread heartbeatThread([&] {
    for (int i = 0; i < kFrames; ++i) network->SendMsg(Protocol::C2S_PING, std::string());
  });
  for (int seq = 0; seq < kFrames; ++seq) network->SendMsg(Protocol::C2S_CHESS_BUY, body(seq));
  heartbeatThread.join();

  ASSERT_TRUE(server.WaitForFrames(0, 2 * kFrames, 60s));
  // No bytes left over means that the stream split into whole frames right up to its end.
  EXPECT_EQ(server.PendingBytes(0), 0u);
  int pings = 0;
  int next = 0;
  for (const auto& f : server.Frames(0)) {
    // Pings may fall anywhere between the larger frames, as the two threads race. The larger ones
    // come from one thread and must keep their order.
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
  // Real timers: the heartbeat's and the watchdog's threads have to end with the connection.
  network->SetScheduler(std::make_shared<ThreadScheduler>());
  // Counted with the real scheduler in place but nothing started on it. The equal count straight
  // after Close shows that the socket's, heartbeat's and watchdog's threads have ended by the time
  // it returns.
  const std::size_t threadsBefore = ThreadCount();
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  network->StartHeart(10, Protocol::C2S_PING);
  ASSERT_TRUE(server.WaitForFrames(0, 1));
  network->Close();
  EXPECT_FALSE(network->IsConnect());
  EXPECT_EQ(ThreadCount(), threadsBefore);
  ASSERT_TRUE(server.WaitForEnd(0));
  // Leaves 50 ms for a late notice from the closed socket to come through the Loom before the
  // checks that nothing was reported.
  Pump([] { return false; }, 50ms);
  EXPECT_EQ(losses, 0);
  EXPECT_FALSE(log->AnyError());
}

TEST_F(ZoNetworkTest, ConnectClosesThePreviousConnectionWithoutALoss) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  int entered = 0;
  NetworkBridge::Register(Protocol::S2C_ENTER_GAME, MsgHandler([&](int, const MessagePtr&) { ++entered; }));
  // Received, not handed on yet when the connection is replaced: it belongs to a connection given up.
  server.Write(0, ServerFrame(Protocol::S2C_ENTER_GAME, 0));
  // The frame has to be in the queue, not still on its way, for the second Connect to have
  // something to drop.
  ASSERT_TRUE(log->WaitUntil([&] { return network->queuedFrames() == 1; }));
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  EXPECT_EQ(entered, 0);
  ASSERT_TRUE(server.WaitForEnd(0));  // the first one was closed by the client
  Pump([] { return false; }, 50ms);
  EXPECT_EQ(losses, 0);
  EXPECT_TRUE(network->IsConnect());

  // A body too long for the length field fails at the sender and writes nothing.
  EXPECT_THROW(network->SendMsg(Protocol::C2S_CHESS_BUY, Bytes(65534)), std::overflow_error);
  // The refused body was one byte over the maximum of 65533. This small frame shows that the
  // connection still works, and the total of 4 bytes shows that nothing of the large one was sent.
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
  // Blocks without draining a Loom: a bare ZoSocket calls the result from another thread, whereas
  // ZoNetwork posts it to the main one.
  ASSERT_EQ(connected.get_future().get(), 0);
  // Atomic because the loss handler runs on another thread while the loop below reads the count.
  std::atomic<int> lost{0};
  std::atomic<ConnectionFailure> why{ConnectionFailure::none};
  socket.SetHandlers(
      [&](ConnectionFailure failure) {
        why.store(failure);
        ++lost;
      },
      nullptr);  // no read is posted: only the write can notice
  ASSERT_TRUE(server.WaitForConnections(1));
  server.Reset(0);
  // A write may still succeed before the reset has been noticed, so small frames are sent
  // repeatedly until one fails, at most 200 of them with pauses of up to 5 ms.
  for (int i = 0; i < 200 && lost.load() == 0; ++i) {
    socket.SendAsync({0x00, 0x02, 0x07, 0x13});
    log->WaitALittle(5ms);
  }
  EXPECT_EQ(lost.load(), 1);
  EXPECT_EQ(why.load(), ConnectionFailure::writeFailed);
  EXPECT_FALSE(socket.IsConnect());
  EXPECT_GE(log->CountStartingWith(">>>>>> send error:"), 1);
  socket.Close();
  engine::Log::RemoveSink(log);
}

}  // namespace
}  // namespace net
