// Cost of one Timer update pass over many active repeating timers, and Loom throughput with
// actions posted from four threads and drained on this one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"

namespace {

void BM_TimerPass(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  engine::Time::SetFixedStep(0.016f);
  engine::Time::Reset();
  foundation::Timer::DeleteAll();
  std::int64_t fired = 0;
  // Intervals long enough that most timers are waiting, a few fall due each pass.
  for (int i = 0; i < count; ++i) {
    foundation::Timer::Add(0, 0.5f + static_cast<float>(i % 97) * 0.01f, [&fired] {
      ++fired;
      return true;
    });
  }
  for (auto _ : state) {
    engine::Time::BeginFrame();
    foundation::Timer::UpdatePass();
  }
  benchmark::DoNotOptimize(fired);
  state.counters["ns_per_timer"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
  foundation::Timer::DeleteAll();
}
BENCHMARK(BM_TimerPass)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_LoomPostAndDrain(benchmark::State& state) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 50000;
  std::int64_t ran = 0;
  for (auto _ : state) {
    std::vector<std::thread> posters;
    std::atomic<int> done{0};
    for (int t = 0; t < kThreads; ++t) {
      posters.emplace_back([&] {
        for (int i = 0; i < kPerThread; ++i) foundation::Loom::In([&ran] { ++ran; });
        ++done;
      });
    }
    while (done.load() < kThreads) foundation::Loom::Drain();
    for (auto& p : posters) p.join();
    foundation::Loom::Drain();
  }
  state.counters["actions_per_s"] = benchmark::Counter(static_cast<double>(ran), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoomPostAndDrain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
