// Frames built and written per second over loopback: SendMsg from this thread into a connected
// ZoNetwork, counted whole at a loopback server. The console line of every frame goes to a
// memory sink.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/loom.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/test_server.h"
#include "client/net/zo_network.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"
#include "wire/Player.pb.h"

namespace {

using net::Protocol;

// Holds the link for one benchmark call. The destructor also runs on the early returns in
// SendFrames, so the shared ZoNetwork instance is closed on each of those paths.
struct Connection {
  net::loopback::TestServer server{{.answerPings = false, .keepFrames = false}};
  net::ZoNetwork* network = nullptr;
  bool ok = false;

  Connection() {
    engine::Log::ClearSinks();
    engine::Log::AddSink(std::make_shared<engine::MemoryLogSink>(4096));
    network = net::ZoNetwork::Instance();
    // -1 means no answer yet. The loop drains Loom on this thread until the callback has stored a
    // code, or ten seconds have passed. Code 0 is success.
    int result = -1;
    network->Connect("127.0.0.1", server.port(), [&](int code) { result = code; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (result == -1 && std::chrono::steady_clock::now() < end) {
      foundation::Loom::Drain();
      std::this_thread::yield();
    }
    ok = result == 0 && server.WaitForConnections(1);
  }
  ~Connection() {
    network->Close();
    foundation::Loom::Drain();
    engine::Engine::Shutdown();
  }
};

void SendFrames(benchmark::State& state, std::uint32_t id, const std::vector<std::uint8_t>& body) {
  Connection c;
  if (!c.ok) {
    state.SkipWithError("no loopback connection");
    return;
  }
  constexpr int kBatch = 1000;
  std::size_t sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) c.network->SendMsg(id, body);
    // The total is never reset, because the server counts frames over the whole connection: the
    // third batch waits for 3000, not 1000.
    sent += kBatch;
    // Waiting inside the timed loop makes an iteration last until the batch has arrived, not just
    // until SendMsg has returned.
    if (!c.server.WaitForFrames(0, sent, std::chrono::seconds(30))) {
      state.SkipWithError("frames did not arrive");
      return;
    }
  }
  // Adds four header bytes to each body, so a batch of 1000 empty heartbeats counts as 4000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(sent * (body.size() + 4)));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
}

void BM_SendHeartbeat(benchmark::State& state) { SendFrames(state, Protocol::C2S_PING, {}); }

void BM_SendFormation(benchmark::State& state) {
  PetsFormation formation;
  for (int slot = 1; slot <= 5; ++slot) (*formation.mutable_pets())["pet-" + std::to_string(1000 + slot)] = slot;
  SendFrames(state, Protocol::C2S_CHESS_ENDTURN, net::NetworkBridge::Encode(formation));
}

// Real time, because this thread's CPU time would leave out its wait for the frames to arrive.
BENCHMARK(BM_SendHeartbeat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SendFormation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
