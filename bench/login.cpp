// Logins at once against the reference server on loopback: each connection speaks the
// client's frames, from connect to S2C_ENTER_GAME. Then the real client, headless: from its
// connection to S2C_ENTER_GAME through the store account and the anti-addiction check.
#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "bench/client_process.h"
#include "server/game/game_data.h"
#include "server/game_server.h"
#include "server/local_store_service.h"
#include "server/postgres_cluster.h"
#include "server/server_log.h"
#include "server/store_token.h"
#include "wire/Player.pb.h"
#include "wire/frame_codec.h"
#include "wire/protocol.h"

namespace {

using namespace pawarena::server;
using Clock = std::chrono::steady_clock;

// Measures how fast logins complete, first with a wave of 500 socket sessions and then with the
// client run as its own process. LoginWave builds the signed frames, starts the sessions on one
// io_context and runs it until they have ended, then reduces their timestamps to Figures, which
// Report puts into the benchmark's counters. BM_Login sends its waves to one server, so accounts
// made by one wave are there for the next. Its tokens are signed and checked with the one key pair
// behind Keys(). Both benchmarks report their own measured time instead of the library's.
constexpr int kConnections = 500;

// The store's key: it signs each player's token before the wave, as the store does at its login.
struct StoreKeys {
  TokenPublicKey public_key{};
  TokenSecretKey secret_key{};
  StoreKeys() { NewTokenKeys(public_key, secret_key); }
};

// Made on first use and kept for the whole process, so the public key given to a server matches
// the secret key that signs the frames sent to it.
const StoreKeys& Keys() {
  static const StoreKeys keys;
  return keys;
}

// `token_round` changes the token (its nickname), so the server has not seen it before.
std::string LoginFrame(const std::string& account, int token_round) {
  Login login;
  login.set_account(account);
  login.set_channel("tap");
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  login.set_token(SignToken({account, "nick" + std::to_string(token_round), now + 3600}, Keys().secret_key));
  std::string out;
  wire::EncodeClientFrame(wire::Protocol::C2S_LOGIN, login.SerializeAsString(), out);
  return out;
}

// One connection's login. It must be owned by a shared_ptr: each pending handler holds one, which
// keeps the socket and buffers alive. The chain ends when a handler returns without starting
// another operation, after an error, a frame that does not decode, or S2C_ENTER_GAME; `entered` is
// true just for the last.
struct Session : std::enable_shared_from_this<Session> {
  Session(asio::io_context& io, std::string frame) : socket(io), frame(std::move(frame)) {}
  asio::ip::tcp::socket socket;
  std::string frame;
  // Bytes received but not yet decoded: part of a frame, or several frames that came in one read.
  std::string buffer;
  std::array<char, 4096> chunk{};
  Clock::time_point start, done;
  bool entered = false;

  void Run(asio::ip::tcp::endpoint endpoint) {
    // Taken before the connect, so a session's latency includes the connection set-up.
    start = Clock::now();
    socket.async_connect(endpoint, [self = shared_from_this()](std::error_code ec) {
      if (ec) return;
      asio::async_write(self->socket, asio::buffer(self->frame), [self](std::error_code ec, size_t) {
        if (!ec) self->Read();
      });
    });
  }
  void Read() {
    socket.async_read_some(asio::buffer(chunk), [self = shared_from_this()](std::error_code ec, size_t n) {
      if (ec) return;
      self->buffer.append(self->chunk.data(), n);
      // A header is six bytes. The first two hold the length of the whole frame, low byte first:
      // 0x2C 0x01 is 44 + 256 = 300, and the frame is decoded once 300 bytes are buffered.
      while (self->buffer.size() >= 6) {
        const auto* b = reinterpret_cast<const uint8_t*>(self->buffer.data());
        const size_t length = b[0] | (b[1] << 8);
        if (self->buffer.size() < length) break;
        wire::ServerFrame frame;
        if (wire::DecodeServerFrame({b, length}, frame) != wire::FrameStatus::Ok) return;
        // Copied out before the erase, which moves the bytes that `b` points to.
        const uint16_t id = frame.id;
        self->buffer.erase(0, length);
        if (id == wire::Protocol::S2C_ENTER_GAME) {
          self->done = Clock::now();
          self->entered = true;
          return;
        }
      }
      // No complete frame is left in the buffer, so ask for more. One read is pending at a time,
      // which lets `chunk` be reused.
      self->Read();
    });
  }
};

// The times cover just the sessions that entered, and stay zero if none did.
struct Figures {
  double per_second = 0, p50_ms = 0, p99_ms = 0;
  int entered = 0;
};

// Accounts are the prefix and an index, "known0" to "known499", so the same prefix logs in the
// same accounts again.
Figures LoginWave(uint16_t port, const std::string& prefix, int token_round = 0) {
  asio::io_context io;
  std::vector<std::shared_ptr<Session>> sessions;
  for (int i = 0; i < kConnections; ++i) {
    // Tokens are signed here, before `start` is taken, so signing does not count in the rate or
    // the latencies.
    sessions.push_back(std::make_shared<Session>(io, LoginFrame(prefix + std::to_string(i), token_round)));
  }
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  const auto start = Clock::now();
  for (auto& s : sessions) s->Run(endpoint);
  // Runs the handlers on this thread, so the sessions need no locks, and returns once no session
  // has an operation pending.
  io.run();
  const auto end = Clock::now();
  std::vector<double> ms;
  Figures f;
  for (auto& s : sessions) {
    if (!s->entered) continue;
    ++f.entered;
    ms.push_back(std::chrono::duration<double, std::milli>(s->done - s->start).count());
  }
  std::sort(ms.begin(), ms.end());
  // The rate is over the whole wave: 500 entered in 0.25 s gives 2000 logins/s.
  f.per_second = f.entered / std::chrono::duration<double>(end - start).count();
  if (!ms.empty()) {
    // With 500 sorted samples p50 is index 250 and p99 index 495; a single sample is index 0 for
    // both.
    f.p50_ms = ms[ms.size() / 2];
    f.p99_ms = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
  return f;
}

void Report(benchmark::State& state, const Figures& f, const char* what) {
  // Assigned, not added up: after several waves the counters hold the last one, while the printed
  // lines show each.
  state.counters["logins_per_s"] = f.per_second;
  state.counters["p50_ms"] = f.p50_ms;
  state.counters["p99_ms"] = f.p99_ms;
  state.counters["entered"] = f.entered;
  std::printf("%s: %d of %d logged in, %.0f logins/s, p50 %.2f ms, p99 %.2f ms\n", what, f.entered, kConnections,
              f.per_second, f.p50_ms, f.p99_ms);
}

// The PostgreSQL backend's: a throwaway cluster with fsync on, as a server's would be.
std::string PostgresUrl() {
  // One cluster, started when the first PostgreSQL run needs it and shared by the later ones,
  // which each ask it for a database.
  static auto cluster = PostgresCluster::Create(/*durable=*/true);
  return cluster->CreateDatabase();
}

// Existing accounts log in again with the token they used before (as a client does until its
// token ends) or, with `fresh_tokens`, with tokens the server has not checked yet.
void BM_Login(benchmark::State& state, bool existing, bool fresh_tokens, bool postgres) {
  SetLogQuiet(true);
  const auto dir =
      std::filesystem::temp_directory_path() / ("pawarena-bench-" + std::to_string(std::random_device{}()));
  GameServerOptions options;
  // Port 0 lets the system pick a free port; server.port() tells the sessions which.
  options.port = 0;
  options.data_dir = dir;
  if (postgres) options.database = PostgresUrl();
  options.max_before_login_per_address = kConnections;  // the whole wave connects before it logs in
  options.token_key = Keys().public_key;
  options.new_accounts_per_minute = 0;
  GameServer server(options, game::GameData::Load(PAWARENA_BENCH_TABLES_DIR, ".bytes"));
  if (!server.Start()) {
    state.SkipWithError("server did not start");
    return;
  }
  int wave = 0;
  if (existing) LoginWave(server.port(), "known");  // creates them
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // The untimed wave above used round 0, so the timed ones take 1, 2 and 3 and no nickname
    // repeats.
    const int round = fresh_tokens ? wave + 1 : 0;
    // The underscore keeps new accounts apart between waves: wave 1 with index 11 is "new1_11",
    // wave 11 with index 1 is "new11_1".
    Figures f = LoginWave(server.port(), existing ? "known" : "new" + std::to_string(wave) + "_", round);
    ++wave;
    // Covers the whole LoginWave call, signing included, so it is longer than the span behind
    // logins_per_s.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    const std::string what = std::string(postgres ? "PostgreSQL, " : "SQLite, ") +
                             (!existing ? "new accounts" : fresh_tokens ? "existing accounts, new tokens" : "existing accounts");
    Report(state, f, what.c_str());
  }
  server.Stop();
  std::filesystem::remove_all(dir);
}

// The client logs in once a start: the time from its connection to the server's S2C_ENTER_GAME,
// paced at 60 frames a second as a player runs it, or with frames as fast as they go.
void BM_ClientConnectToEnterGame(benchmark::State& state, bool paced) {
  SetLogQuiet(true);
  const auto dir =
      std::filesystem::temp_directory_path() / ("pawarena-bench-client-" + std::to_string(std::random_device{}()));
  GameServerOptions options;
  options.port = 0;
  options.data_dir = dir / "server";
  LocalStoreService store;
  // The client gets its token from this store, so the server must check with the store's key and
  // not with Keys().
  options.token_key = store.service().public_key();
  GameServer server(options, game::GameData::Load(PAWARENA_BENCH_TABLES_DIR, ".bytes"));
  if (!server.Start()) {
    state.SkipWithError("server did not start");
    return;
  }
  bench::ConfigServer config;
  std::vector<std::string> args = bench::LocalClientArgs(config, dir / "client", server.port(), "bench-client");
  args.insert(args.end(), {"--store-url", store.url()});
  if (!paced) args.insert(args.end(), {"--fixed-dt", "0.016"});
  std::vector<double> ms;
  for (auto _ : state) {
    bench::ClientProcess client(args);
    auto connected = client.WaitFor(">>>>>> connect succeed.");
    // Waits for the second line only if the first appeared; either one missing leaves `entered`
    // empty and ends the run.
    auto entered = connected ? client.WaitFor("S2C_ENTER_GAME : 1") : std::nullopt;
    if (!entered) {
      state.SkipWithError("the client did not enter the game");
      break;
    }
    // Counted between the two log lines, so the process start before the connection is left out.
    const double took = std::chrono::duration<double>(*entered - *connected).count();
    state.SetIterationTime(took);
    ms.push_back(took * 1000);
  }
  if (!ms.empty()) {
    std::sort(ms.begin(), ms.end());
    std::printf("client, %s: connect to S2C_ENTER_GAME median %.2f ms, max %.2f ms over %zu starts\n",
                paced ? "60 frames/s" : "unpaced frames", ms[ms.size() / 2], ms.back(), ms.size());
  }
  server.Stop();
  std::filesystem::remove_all(dir);
}

// The flags are existing, fresh_tokens and postgres, in that order. Three iterations are three
// waves against the same server.
BENCHMARK_CAPTURE(BM_Login, existing_accounts, true, false, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Login, existing_accounts_new_tokens, true, true, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Login, new_accounts, false, false, false)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Login, postgres_existing_accounts, true, false, true)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Login, postgres_new_accounts, false, false, true)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClientConnectToEnterGame, paced, true)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClientConnectToEnterGame, unpaced, false)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
