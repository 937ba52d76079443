// A server that floods the client with one million small frames as fast as the socket takes
// them, against the real connection: the I/O thread, its queue to the main thread and the main
// thread's drain, run as the frame loop runs it. Reported: the resident memory above the start
// (peak) and the longest drain of one frame, with the queue bounded (the client's settings) and
// without a bound (what the client did before: every frame queued, all drained in one go).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "client/foundation/loom.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"
#include "wire/Player.pb.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
constexpr int kFrames = 1'000'000;

void Append(Bytes& stream, std::uint32_t id, const Bytes& body) {
  const auto length = static_cast<std::uint16_t>(6 + body.size());
  const std::uint8_t header[6] = {static_cast<std::uint8_t>(length),
                                  static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(id),
                                  static_cast<std::uint8_t>(id >> 8),
                                  0,
                                  0};
  stream.insert(stream.end(), header, header + 6);
  stream.insert(stream.end(), body.begin(), body.end());
}

// Heartbeat answers and player infos, alternating.
const Bytes& Flood() {
  static const Bytes stream = [] {
    Bytes s;
    for (int i = 0; i < kFrames; ++i) {
      if (i % 2) {
        Append(s, net::Protocol::C2S_PING, {});
      } else {
        PlayerInfo info;
        info.set_coin(static_cast<std::uint32_t>(i % 50));
        info.set_round(3);
        Append(s, net::Protocol::S2C_PLAYER_INFO, net::NetworkBridge::Encode(info));
      }
    }
    return s;
  }();
  return stream;
}

// Accepts one connection, writes the whole flood to it and keeps it open until destroyed.
class FloodServer {
 public:
  FloodServer() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] {
      asio::ip::tcp::socket socket(io_);
      std::error_code error;
      acceptor_.accept(socket, error);
      if (error) return;
      asio::write(socket, asio::buffer(Flood()), error);
      while (!stop_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
  }
  ~FloodServer() {
    stop_.store(true);
    std::error_code ignored;
    acceptor_.close(ignored);
    thread_.join();
  }
  int port() const { return port_; }

 private:
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void Run(benchmark::State& state, bool bounded) {
  static bool ready = [] {
    engine::Log::ClearSinks();
    engine::Log::AddSink(std::make_shared<engine::MemoryLogSink>(4096));
    net::Protocol::InitProtoMsg();
    Flood();
    return true;
  }();
  (void)ready;
  auto* network = net::ZoNetwork::Instance();
  net::ZoNetwork::Options options;
  if (!bounded) {
    options.maxQueuedFrames = std::numeric_limits<std::size_t>::max();
    options.maxQueuedBytes = std::numeric_limits<std::size_t>::max();
    options.drainBudgetMs = std::numeric_limits<int>::max();
  }
  network->SetOptions(options);
  for (auto _ : state) {
    net::NetworkBridge::Clear();
    int handled = 0;
    for (std::uint32_t id : {net::Protocol::C2S_PING, net::Protocol::S2C_PLAYER_INFO}) {
      net::NetworkBridge::Register(id, net::MsgHandler([&handled](int, const net::MessagePtr&) { ++handled; }));
    }
    FloodServer server;
    int result = -1;
    network->Connect("127.0.0.1", server.port(), [&](int code) { result = code; });
    while (result == -1) foundation::Loom::Drain();
    if (result != 0) {
      state.SkipWithError("no connection");
      return;
    }
    const double startMB = ResidentMB();
    double peakMB = startMB;
    double longestMs = 0;
    const auto began = Clock::now();
    const auto limit = began + std::chrono::seconds(120);
    while (handled < kFrames && Clock::now() < limit) {
      const auto frameStart = Clock::now();
      foundation::Loom::Drain();
      longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
      peakMB = std::max(peakMB, ResidentMB());
      std::this_thread::sleep_for(std::chrono::microseconds(500));  // the rest of a frame's work
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    network->Close();
    foundation::Loom::Drain();
    if (handled < kFrames) state.SkipWithError("the flood was not handled within 120 s");
    state.counters["frames"] = handled;
    state.counters["memory_growth_MB"] = peakMB - startMB;
    state.counters["longest_frame_ms"] = longestMs;
    state.counters["seconds"] = seconds;
    std::printf("%s: %d frames in %.1f s, resident memory +%.1f MB at the peak, longest frame %.1f ms\n",
                bounded ? "bounded" : "unbounded", handled, seconds, peakMB - startMB, longestMs);
  }
  net::NetworkBridge::Clear();
}

void BM_Flood_Bounded(benchmark::State& s) { Run(s, true); }
void BM_Flood_Unbounded(benchmark::State& s) { Run(s, false); }

BENCHMARK(BM_Flood_Bounded)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Flood_Unbounded)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
