// The receive path on one thread: a recorded server-to-client stream through reassembly, frame
// parsing, decoding and dispatch to one handler, with the "Receive" log line (to a memory sink)
// and without it; and the same bodies through bare ParseFromArray into the same types.
#include <benchmark/benchmark.h>
#include <google/protobuf/message.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/net/network_bridge.h"
#include "client/net/pb_reflector.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/net/zo_transfer.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"
#include "wire/Player.pb.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using net::Protocol;

// The same frames in two forms, kept in step by Append: stream is what a socket would deliver,
// headers included, and bodies lists each id with its bare body for BareParse.
struct Recorded {
  Bytes stream;
  std::vector<std::pair<std::uint32_t, Bytes>> bodies;
};

void Append(Recorded& r, std::uint32_t id, const google::protobuf::Message& body) {
  const Bytes b = net::NetworkBridge::Encode(body);
  // The 16-bit length counts the six header bytes, so a body may have at most 65529 bytes. A body
  // of 300 gives 306, written low byte first as 50 and 1.
  const auto length = static_cast<std::uint16_t>(6 + b.size());
  const std::uint8_t header[6] = {static_cast<std::uint8_t>(length),
                                  static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(id),
                                  static_cast<std::uint8_t>(id >> 8),
                                  0,
                                  0};
  r.stream.insert(r.stream.end(), header, header + 6);
  r.stream.insert(r.stream.end(), b.begin(), b.end());
  r.bodies.emplace_back(id, b);
}

void FillPet(_Pet& pet, std::uint32_t slot) {
  pet.set_guid("pet-" + std::to_string(1000 + slot));
  pet.set_id(1200 + slot);
  pet.set_name("宠物");
  pet.set_atk(2 + slot);
  pet.set_health(3 + slot);
  pet.set_level(1);
  pet.set_experience(slot % 2);
  pet.set_tmpatk(2 + slot);
  pet.set_tmphealth(3 + slot);
  pet.set_slot(slot);
  pet.set_camp(1);
}

// One round of traffic: shop and army updates, player info, a battle record, heartbeat answers.
Recorded RoundTraffic(int rounds) {
  // A round adds eight frames, four with content and four heartbeat answers, so the 50 rounds of
  // Round() make 400 frames.
  Recorded r;
  for (int round = 0; round < rounds; ++round) {
    ShopAll shop;
    for (std::uint32_t s = 1; s <= 5; ++s) FillPet((*shop.mutable_pets())[s], s);
    for (std::uint32_t s = 1; s <= 2; ++s) {
      auto& goods = (*shop.mutable_goods())[s];
      goods.set_guid("goods-" + std::to_string(s));
      goods.set_id(2000 + s);
      goods.set_slot(s);
    }
    Append(r, Protocol::S2C_SHOP_UPDATE, shop);

    PlayerPets army;
    army.set_guid("player-1");
    for (std::uint32_t s = 1; s <= 5; ++s) FillPet((*army.mutable_pets())[s], s);
    Append(r, Protocol::S2C_PLAYER_PETS, army);

    PlayerInfo info;
    info.set_guid("player-1");
    info.set_name("玩家一");
    info.set_coin(10);
    info.set_health(8);
    info.set_wins(round % 10);
    info.set_round(static_cast<std::uint32_t>(round + 1));
    Append(r, Protocol::S2C_PLAYER_INFO, info);

    BattleCmds record;
    static const char* names[] = {"move", "attack", "hurt", "faint", "skill", "shield"};
    for (std::uint32_t turn = 1; turn <= 15; ++turn) {
      // Indexing the map creates the turn's entry. Fifteen turns of six commands put 90 commands
      // into one body, each with its own argument string.
      auto& list = (*record.mutable_cmds())[turn];
      for (int c = 0; c < 6; ++c) {
        auto* cmd = list.add_cmds();
        cmd->set_cmd(names[c]);
        // The index runs 1, 2, 3, 4, 5 and then 1 again for the sixth command.
        cmd->set_args(R"({"index":)" + std::to_string(c % 5 + 1) +
                      R"(,"camp":1,"target":[1,2],"num":-3,"preindex":2,"curindex":1})");
      }
    }
    record.set_wintype(1);
    record.set_health(7);
    Append(r, Protocol::S2C_CHESS_ENDOFBATTLE, record);

    // A message with no field set encodes to nothing, so each of these frames is a bare header.
    for (int beat = 0; beat < 4; ++beat) Append(r, Protocol::C2S_PING, MatchCancel());
  }
  return r;
}

// Small frames only: heartbeat answers, player info and turn starts.
Recorded SmallTraffic(int count) {
  // The three kinds take turns, so a count of 3000 gives 1000 of each.
  Recorded r;
  for (int i = 0; i < count; ++i) {
    if (i % 3 == 0) {
      PlayerInfo info;
      info.set_coin(static_cast<std::uint32_t>(i % 11));
      info.set_round(3);
      Append(r, Protocol::S2C_PLAYER_INFO, info);
    } else if (i % 3 == 1) {
      StartTurn turn;
      turn.set_remain_time(60);
      turn.set_round(3);
      Append(r, Protocol::S2C_CHESS_STARTTURN, turn);
    } else {
      Append(r, Protocol::C2S_PING, MatchCancel());
    }
  }
  return r;
}

const Recorded& Round() {
  // Built once, on first use. The benchmarks call this while preparing their arguments, so the
  // building falls outside the timed loops. BareParse keeps pointers into the result, which must
  // therefore not change afterwards.
  static const Recorded r = RoundTraffic(50);
  return r;
}
const Recorded& Small() {
  static const Recorded r = SmallTraffic(3000);
  return r;
}

// This thread's CPU time: the machine may be shared, and a rate by the wall clock would count
// the time the thread waited for a core.
double CpuSeconds() {
  // Only the calling thread is counted, so work moved from the receive path to another thread
  // would vanish from the rates.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Frames per CPU second of the last run of each benchmark, for the ratios printed at the end.
std::map<std::string, double>& Rates() {
  // The library may call a benchmark several times while it looks for an iteration count. Each
  // call overwrites its key, so the final run's rate is the one left for PrintSummary.
  static std::map<std::string, double> rates;
  return rates;
}

void Setup(bool log) {
  // The sinks and the message registration are set up once per process. The log switch and the
  // handler table below are set again on every call, because the benchmarks share them.
  static bool ready = [] {
    engine::Log::ClearSinks();
    engine::Log::AddSink(std::make_shared<engine::MemoryLogSink>(4096));
    net::Protocol::InitProtoMsg();
    return true;
  }();
  (void)ready;
  net::NetworkBridge::SetReceiveLog(log);
  net::NetworkBridge::Clear();
}

// Times the whole way from raw bytes to a handler. ProcessBytes reassembles frames and hands each
// to the lambda, which parses it and passes it to NetworkBridge for decoding and dispatch, all
// before ProcessBytes returns.
void FullPath(benchmark::State& state, const Recorded& recorded, bool log, const std::string& key) {
  Setup(log);
  std::uint64_t handled = 0;
  for (std::uint32_t id : {Protocol::S2C_SHOP_UPDATE, Protocol::S2C_PLAYER_PETS, Protocol::S2C_PLAYER_INFO,
                           Protocol::S2C_CHESS_ENDOFBATTLE, Protocol::C2S_PING, Protocol::S2C_CHESS_STARTTURN}) {
    // The handlers hold a reference to the local counter, so they must be cleared before this
    // function returns, as the last statement does.
    net::NetworkBridge::Register(id, net::MsgHandler([&handled](int, const net::MessagePtr&) { ++handled; }));
  }
  net::ZoTransfer transfer([](Bytes&& frame) {
    // A frame that does not parse gives an empty result and is dropped, without reaching the
    // bridge.
    auto parsed = net::ZoNetwork::ProcessReceivedMessage(frame);
    if (parsed) net::NetworkBridge::Receive(parsed->id, parsed->code, parsed->body);
  });
  const Bytes& stream = recorded.stream;
  // The stream is fed in pieces of 2048 bytes that ignore frame borders, so many frames arrive
  // split and need reassembly. It ends on a whole frame, so the next pass starts with nothing left
  // over in transfer.
  Bytes readBuffer(2048);
  const double start = CpuSeconds();
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += readBuffer.size()) {
      const std::size_t n = std::min(readBuffer.size(), stream.size() - at);
      // This copy is part of the measured time, in the place of a socket read.
      std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, readBuffer.begin());
      transfer.ProcessBytes(readBuffer.data(), 0, static_cast<int>(n));
    }
  }
  const double seconds = CpuSeconds() - start;
  const double frames = static_cast<double>(recorded.bodies.size()) * static_cast<double>(state.iterations());
  benchmark::DoNotOptimize(handled);
  state.SetBytesProcessed(static_cast<std::int64_t>(stream.size()) * state.iterations());
  // For this counter the library divides by its own measured time. The value stored in Rates()
  // uses CpuSeconds instead, and only that one feeds the summary.
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  // PrintSummary looks rates up by these exact strings, so a key changed in one place only would
  // make its ratio print as 0.
  Rates()[key] = frames / seconds;
  net::NetworkBridge::Clear();
}

// The baseline: the same bodies parsed into the same types, with no reassembly, header parsing,
// logging or dispatch. Prototypes are looked up before the clock starts, so the loop holds only
// creation, parsing and destruction of messages.
void BareParse(benchmark::State& state, const Recorded& recorded, const std::string& key) {
  Setup(false);
  std::vector<std::pair<const google::protobuf::Message*, const Bytes*>> work;
  for (const auto& [id, body] : recorded.bodies) {
    const auto* creator = net::PBReflector::Find(id);
    const google::protobuf::Message* prototype =
        creator ? google::protobuf::MessageFactory::generated_factory()->GetPrototype(creator->mType) : nullptr;
    work.emplace_back(prototype, &body);
  }
  const double start = CpuSeconds();
  for (auto _ : state) {
    for (const auto& [prototype, body] : work) {
      if (!prototype) continue;  // no body type: nothing to parse
      // A fresh message for each frame, so its allocation and release are counted as well.
      std::unique_ptr<google::protobuf::Message> message(prototype->New());
      benchmark::DoNotOptimize(message->ParseFromArray(body->data(), static_cast<int>(body->size())));
    }
  }
  const double seconds = CpuSeconds() - start;
  // Entries without a prototype are counted too, though they cost almost nothing, so that both
  // paths divide the same number of frames by their time.
  const double frames = static_cast<double>(work.size()) * static_cast<double>(state.iterations());
  // Uses the stream's size with headers, although only bodies are parsed, to keep the byte rate on
  // the same basis as in FullPath.
  state.SetBytesProcessed(static_cast<std::int64_t>(recorded.stream.size()) * state.iterations());
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  Rates()[key] = frames / seconds;
}

void BM_Round_FullPath_LogOn(benchmark::State& s) { FullPath(s, Round(), true, "round full, log on"); }
void BM_Round_FullPath_LogOff(benchmark::State& s) { FullPath(s, Round(), false, "round full, log off"); }
void BM_Round_BareParse(benchmark::State& s) { BareParse(s, Round(), "round bare"); }
void BM_Small_FullPath_LogOn(benchmark::State& s) { FullPath(s, Small(), true, "small full, log on"); }
void BM_Small_FullPath_LogOff(benchmark::State& s) { FullPath(s, Small(), false, "small full, log off"); }
void BM_Small_BareParse(benchmark::State& s) { BareParse(s, Small(), "small bare"); }

BENCHMARK(BM_Round_FullPath_LogOn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Round_FullPath_LogOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Round_BareParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Small_FullPath_LogOn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Small_FullPath_LogOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Small_BareParse)->Unit(benchmark::kMicrosecond);

void PrintSummary() {
  auto& r = Rates();
  // Gives 0 when either benchmark was filtered out or has no rate. The count checks come first
  // because operator[] would insert a missing key.
  auto ratio = [&](const char* a, const char* b) { return r.count(a) && r.count(b) && r[b] > 0 ? r[a] / r[b] : 0.0; };
  auto perFrameNs = [&](const char* on, const char* off) {
    // A rate becomes time per frame as 1e9 / rate. With 800,000 frames/s logged and 1,000,000
    // unlogged, that is 1250 - 1000 = 250 ns for the line.
    return r.count(on) && r.count(off) && r[on] > 0 && r[off] > 0 ? 1e9 / r[on] - 1e9 / r[off] : 0.0;
  };
  std::printf("\nrates by CPU time of the benchmark thread\n");
  std::printf("round traffic (%zu frames, %zu bytes per pass)\n", Round().bodies.size(), Round().stream.size());
  std::printf("  full path, log off / bare parsing: %.2f (goal >= 0.5)\n", ratio("round full, log off", "round bare"));
  std::printf("  full path, log on  / bare parsing: %.2f\n", ratio("round full, log on", "round bare"));
  std::printf("  the Receive log line costs %.0f ns per frame\n",
              perFrameNs("round full, log on", "round full, log off"));
  std::printf("small frames (%zu frames per pass)\n", Small().bodies.size());
  // Read without a check: a benchmark that did not run has its key inserted as 0 and prints 0.00.
  std::printf("  full path, log off: %.2f million frames/s (goal >= 1)\n", r["small full, log off"] / 1e6);
  std::printf("  full path, log off / bare parsing: %.2f\n", ratio("small full, log off", "small bare"));
  std::printf("  the Receive log line costs %.0f ns per frame\n",
              perFrameNs("small full, log on", "small full, log off"));
}

}  // namespace

// Written out instead of BENCHMARK_MAIN because the summary needs the rates that the benchmarks
// leave behind, so it has to come after they have run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv. Whatever remains is reported as unknown and
  // stops the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
