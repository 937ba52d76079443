#pragma once

// What the connection tests share: a log to wait on, listeners that refuse or never answer, the
// fixture on virtual time, and server frames.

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
namespace testing {

using namespace std::chrono_literals;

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
  // Polls `done` at every line and at least every 2 ms, at most `limit`.
  template <typename Done>
  bool WaitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      WaitALittle(std::chrono::milliseconds(2));
    }
    return true;
  }
  void Forget() {
    std::lock_guard lock(mutex_);
    lines_.clear();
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

inline std::size_t ThreadCount() {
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
inline int ClosedPort() {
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
    foundation::EventSystem::AddListener(ZoNetwork::kDisconnectEvent,
                                         foundation::EventDispatcher([this](foundation::EventParams) { ++losses; }));
    network = ZoNetwork::Instance();
    network->SetScheduler(clock);
  }
  void TearDown() override {
    network->Close();
    foundation::Loom::Drain();
    engine::Log::RemoveSink(log);
  }

  // Drains the Loom as the frame loop would, until `done` or the limit.
  template <typename Done>
  bool Pump(Done done, std::chrono::milliseconds limit = 10s) {
    const auto end = loopback::Clock::now() + limit;
    while (true) {
      foundation::Loom::Drain();
      if (done()) return true;
      if (loopback::Clock::now() >= end) return false;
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
  // Heartbeat, watchdog and stall clock run on virtual time unless a test says otherwise.
  std::shared_ptr<VirtualNetScheduler> clock = std::make_shared<VirtualNetScheduler>();
  ZoNetwork* network = nullptr;
  int losses = 0;
};

// A server frame: 16-bit little-endian total length, identifier, code, body.
inline loopback::Bytes ServerFrame(std::uint32_t id, std::uint16_t code, const loopback::Bytes& body = {}) {
  const auto length = static_cast<std::uint16_t>(6 + body.size());
  loopback::Bytes bytes = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(id),     static_cast<std::uint8_t>(id >> 8),
                           static_cast<std::uint8_t>(code),   static_cast<std::uint8_t>(code >> 8)};
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

inline loopback::Bytes CoinFrame(std::uint32_t coin, std::uint16_t code = 0) {
  PlayerInfo info;
  info.set_coin(coin);
  return ServerFrame(Protocol::S2C_PLAYER_INFO, code, NetworkBridge::Encode(info));
}

// Coin frames 1 to `frames`, one after another.
inline loopback::Bytes CoinFlood(int frames) {
  loopback::Bytes flood;
  for (int coin = 1; coin <= frames; ++coin) {
    const loopback::Bytes f = CoinFrame(static_cast<std::uint32_t>(coin));
    flood.insert(flood.end(), f.begin(), f.end());
  }
  return flood;
}

}  // namespace testing
}  // namespace net
