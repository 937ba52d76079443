// KCP: round trips of small echoes over a lossy simulated link in the game's settings, and bulk
// throughput between two conversations over real loopback UDP with no loss.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/kcp/kcp.h"
#include "sdk/kcp/kcp_pair.h"

namespace {

// Round-trip times in the pair's milliseconds; the average is filled in only when the run ends.
struct EchoFigures {
  double average = 0;
  std::uint32_t maximum = 0;
};

// One run: side 0 sends an 8-byte time-stamped message every 20 ms, side 1 echoes it.
EchoFigures EchoRun(double lossEachWay, std::uint64_t seed) {
  LinkOptions link;
  link.loss = lossEachWay;
  link.minDelayMs = 30;  // one way: round trips of 60 to 125 ms
  link.maxDelayMs = 62;
  link.seed = seed;
  KcpPair pair(link, 0x11223344, 0);
  pair.Configure([](KcpConversation* k) {
    ikcp_wndsize(k, 128, 128);
    ikcp_nodelay(k, 1, 10, 2, 1);
  });
  const int echoes = 1000;
  int sent = 0;
  int back = 0;
  std::uint64_t total = 0;
  EchoFigures figures;
  std::uint32_t nextSend = pair.now();
  while (back < echoes) {
    // The signed difference stays right when the 32-bit clock wraps: now 5 against nextSend
    // 4294967290 gives 11, so the send is due.
    if (sent < echoes && static_cast<std::int32_t>(pair.now() - nextSend) >= 0) {
      std::uint8_t message[8] = {};
      const std::uint32_t stamp = pair.now();
      std::memcpy(message, &stamp, 4);
      std::memcpy(message + 4, &sent, 4);
      ikcp_send(pair.side(0), reinterpret_cast<const char*>(message), 8);
      ++sent;
      // Advancing from the schedule and not from now() keeps one late pass from shifting later
      // sends.
      nextSend += 20;
    }
    pair.Step(1);
    for (const auto& m : pair.Receive(1)) {
      ikcp_send(pair.side(1), reinterpret_cast<const char*>(m.data()), static_cast<int>(m.size()));
    }
    for (const auto& m : pair.Receive(0)) {
      std::uint32_t stamp;
      std::memcpy(&stamp, m.data(), 4);
      // Taken from the stamp set before ikcp_send, so it includes time spent queued, resent or
      // held behind an earlier lost message.
      const std::uint32_t rtt = pair.now() - stamp;
      total += rtt;
      figures.maximum = std::max(figures.maximum, rtt);
      ++back;
    }
  }
  figures.average = static_cast<double>(total) / echoes;
  return figures;
}

// Argument: loss in percent on each one-way trip. A round-trip loss of 10 % is 5 each way.
// The figures are means over several seeds of the link, so one lucky seed does not decide.
void BM_KcpEchoRoundTrip(benchmark::State& state) {
  const double loss = static_cast<double>(state.range(0)) / 100.0;
  constexpr int kSeeds = 12;
  double averages = 0;
  double maxima = 0;
  std::uint32_t worst = 0;
  for (auto _ : state) {
    // Reset so that the counters show the last iteration alone, not a sum.
    averages = maxima = 0;
    worst = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      const EchoFigures f = EchoRun(loss, static_cast<std::uint64_t>(seed));
      averages += f.average;
      maxima += f.maximum;
      worst = std::max(worst, f.maximum);
    }
  }
  state.counters["avg_rtt_ms"] = averages / kSeeds;
  // The mean of each seed's maximum, where the next counter is the largest: eleven seeds peaking
  // at 200 and one at 440 give 220 and 440.
  state.counters["max_rtt_ms"] = maxima / kSeeds;
  state.counters["worst_max_rtt_ms"] = worst;
}
BENCHMARK(BM_KcpEchoRoundTrip)
    ->ArgName("loss_each_way_pct")
    ->Arg(0)
    ->Arg(5)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// KCP keeps this object's address as its user pointer, so it must not move while the conversation
// lives.
struct UdpEnd {
  int fd = -1;
  sockaddr_in peer{};
  KcpConversation* kcp = nullptr;
};

// The result of sendto is ignored: a datagram the socket refuses counts as lost, and KCP sends it
// again.
int UdpOutput(const char* buffer, int length, KcpConversation*, void* user) {
  auto* end = static_cast<UdpEnd*>(user);
  ::sendto(end->fd, buffer, static_cast<std::size_t>(length), 0, reinterpret_cast<sockaddr*>(&end->peer),
           sizeof end->peer);
  return length;
}

// Binds to port 0, so the system picks a free port, and getsockname writes it back into `address`
// for the other end to use as its peer. Non-blocking, so that the receive loop ends once the
// socket is empty.
int BoundUdpSocket(sockaddr_in& address) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  int buffer = 4 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  return fd;
}

void BM_KcpBulkLoopback(benchmark::State& state) {
  // 64 MiB is exactly 8192 chunks of 8192 bytes, so `queued` and `received` both land on the
  // total.
  const std::size_t total = 64u << 20;
  const int window = static_cast<int>(state.range(0));
  std::vector<char> chunk(8192, 'k');
  std::vector<char> sink(1 << 20);
  char datagram[2048];
  for (auto _ : state) {
    sockaddr_in a{};
    sockaddr_in b{};
    UdpEnd ends[2];
    ends[0].fd = BoundUdpSocket(a);
    ends[1].fd = BoundUdpSocket(b);
    ends[0].peer = b;
    ends[1].peer = a;
    for (auto& end : ends) {
      // Both ends need the same conversation number, or ikcp_input rejects the other's datagrams.
      end.kcp = ikcp_create(1, &end);
      ikcp_setoutput(end.kcp, &UdpOutput);
      ikcp_nodelay(end.kcp, 1, 10, 2, 1);
      ikcp_wndsize(end.kcp, window, window);
      // Less the 24-byte segment header this leaves 1376 bytes, so a chunk travels as 6 segments;
      // `datagram` must stay at least this large.
      ikcp_setmtu(end.kcp, 1400);
    }
    const auto start = std::chrono::steady_clock::now();
    auto clock = [&] {
      return static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
    std::size_t queued = 0;
    std::size_t received = 0;
    while (received < total) {
      // Counts segments unsent or unacknowledged, so the sender has data ready without queueing
      // all 64 MiB. With window 128 filling stops at 256, or at most 261, as a chunk adds 6.
      while (queued < total && ikcp_waitsnd(ends[0].kcp) < 2 * window) {
        ikcp_send(ends[0].kcp, chunk.data(), static_cast<int>(chunk.size()));
        queued += chunk.size();
      }
      const std::uint32_t now = clock();
      // Each end takes in its datagrams before its update, so that the update can act on the
      // acknowledgements and data just received.
      for (auto& end : ends) {
        for (ssize_t n; (n = ::recv(end.fd, datagram, sizeof datagram, 0)) > 0;) {
          ikcp_input(end.kcp, datagram, 0, n);
        }
        ikcp_update(end.kcp, now);
      }
      // The peeked size is negative when no whole message is ready, which ends the loop.
      for (int n; (n = ikcp_peeksize(ends[1].kcp)) >= 0;) {
        ikcp_recv(ends[1].kcp, sink.data(), static_cast<int>(sink.size()));
        received += static_cast<std::size_t>(n);
      }
    }
    for (auto& end : ends) {
      ikcp_release(end.kcp);
      ::close(end.fd);
    }
  }
  // Counts payload once, without headers or resends; UseRealTime makes the rate one of wall time.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_KcpBulkLoopback)->Arg(128)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
