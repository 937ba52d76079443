// KCP: round trips of small echoes over a lossy simulated link in the fast mode, the reference
// implementation's own echo experiment in its three modes, and bulk throughput between two
// conversations over real loopback UDP with no loss.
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
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "sdk/kcp/kcp.h"
#include "sdk/kcp/kcp_pair.h"

namespace {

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
    if (sent < echoes && static_cast<std::int32_t>(pair.now() - nextSend) >= 0) {
      std::uint8_t message[8] = {};
      const std::uint32_t stamp = pair.now();
      std::memcpy(message, &stamp, 4);
      std::memcpy(message + 4, &sent, 4);
      ikcp_send(pair.side(0), reinterpret_cast<const char*>(message), 8);
      ++sent;
      nextSend += 20;
    }
    pair.Step(1);
    for (const auto& m : pair.Receive(1)) {
      ikcp_send(pair.side(1), reinterpret_cast<const char*>(m.data()), static_cast<int>(m.size()));
    }
    for (const auto& m : pair.Receive(0)) {
      std::uint32_t stamp;
      std::memcpy(&stamp, m.data(), 4);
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

// The reference's experiment, rebuilt: each direction is a first-in, first-out tunnel that
// loses 5 % of datagrams, delays each by 30 ms up to 62 ms and holds at most 1,000. As in the
// reference, the loss draws without replacement from a bag of 0 to 99 per direction, so every
// hundred datagrams lose exactly five.
class FifoTunnels {
 public:
  explicit FifoTunnels(std::uint64_t seed) : random_(seed) {}

  // False when the datagram is lost.
  bool Send(int to, const char* data, int size, std::uint32_t now) {
    auto& tunnel = tunnels_[to];
    if (Draw(bags_[to]) < 5 || tunnel.size() >= 1000) return false;
    tunnel.push_back({now + delay_(random_), std::vector<char>(data, data + size)});
    return true;
  }
  // The front datagram once it is due; a later one waits behind it.
  bool Receive(int at, std::uint32_t now, std::vector<char>& out) {
    auto& tunnel = tunnels_[at];
    if (tunnel.empty() || static_cast<std::int32_t>(now - tunnel.front().dueAt) < 0) return false;
    out = std::move(tunnel.front().data);
    tunnel.pop_front();
    return true;
  }

 private:
  struct Datagram {
    std::uint32_t dueAt;
    std::vector<char> data;
  };
  struct Bag {
    std::vector<int> left;
  };
  int Draw(Bag& bag) {
    if (bag.left.empty()) {
      for (int i = 0; i < 100; ++i) bag.left.push_back(i);
    }
    std::uniform_int_distribution<std::size_t> pick(0, bag.left.size() - 1);
    const std::size_t i = pick(random_);
    const int x = bag.left[i];
    bag.left[i] = bag.left.back();
    bag.left.pop_back();
    return x;
  }

  std::mt19937_64 random_;
  std::uniform_int_distribution<std::uint32_t> delay_{30, 61};
  Bag bags_[2];
  std::deque<Datagram> tunnels_[2];
};

struct ReferenceMode {
  const char* name;
  int nodelay, interval, resend, nc;
  bool fastSender;  // minimum RTO 10 and fast resend 1 on the sending side
  double referenceAverage, referenceMaximum;
};

const ReferenceMode kReferenceModes[] = {
    {"default", 0, 10, 0, 0, false, 740, 1507},
    {"normal", 0, 10, 0, 1, false, 156, 571},
    {"fast (no-delay 2)", 2, 10, 2, 1, true, 138, 392},
    {"fast (no-delay 1)", 1, 10, 2, 1, true, 138, 392},
};

struct ReferenceRun {
  double average = 0;
  std::uint32_t maximum = 0;
  std::uint64_t pushes = 0;  // data segments on the wire, first sends and resends
  std::uint64_t resends = 0;
  std::uint64_t needless = 0;    // resends whose previous copy had got through
  std::uint64_t resendGaps = 0;  // ms from a segment's previous copy to its resend, summed
  double waiting = 0;            // mean of the sender's segments not yet acknowledged or not yet sent
};

struct TunnelEnd {
  FifoTunnels* tunnels;
  int peer;
  std::uint32_t* now;
  ReferenceRun* run;
  struct Copy {
    std::uint32_t at;
    bool through;
  };
  std::map<std::uint32_t, Copy>* sent;  // the last copy of each data segment this side sent
};

int TunnelOutput(const char* buffer, int length, KcpConversation*, void* user) {
  auto* end = static_cast<TunnelEnd*>(user);
  const bool through = end->tunnels->Send(end->peer, buffer, length, *end->now);
  // Every segment of the datagram: conv, cmd, frg, wnd, ts, sn, una, len, then len bytes.
  for (int at = 0; at + 24 <= length;) {
    std::uint32_t sn, len;
    std::memcpy(&sn, buffer + at + 12, 4);
    std::memcpy(&len, buffer + at + 20, 4);
    if (static_cast<std::uint8_t>(buffer[at + 4]) == 81) {
      ++end->run->pushes;
      auto [copy, first] = end->sent->try_emplace(sn, TunnelEnd::Copy{*end->now, through});
      if (!first) {
        ++end->run->resends;
        end->run->needless += copy->second.through;
        end->run->resendGaps += *end->now - copy->second.at;
        copy->second = {*end->now, through};
      }
    }
    at += 24 + static_cast<int>(len);
  }
  return length;
}

// As the reference's test does it: a 1 ms loop; both update, then side 0 sends its due
// messages, datagrams go in, side 1 echoes, side 0 takes the echoes.
ReferenceRun ReferenceEcho(const ReferenceMode& mode, std::uint64_t seed) {
  FifoTunnels tunnels(seed);
  std::uint32_t current = 1000;
  ReferenceRun run;
  std::map<std::uint32_t, TunnelEnd::Copy> sent[2];
  TunnelEnd ends[2] = {{&tunnels, 1, &current, &run, &sent[0]}, {&tunnels, 0, &current, &run, &sent[1]}};
  KcpConversation* kcp[2];
  for (int i = 0; i < 2; ++i) {
    kcp[i] = ikcp_create(0x11223344, &ends[i]);
    ikcp_setoutput(kcp[i], &TunnelOutput);
    ikcp_wndsize(kcp[i], 128, 128);
    ikcp_nodelay(kcp[i], mode.nodelay, mode.interval, mode.resend, mode.nc);
  }
  if (mode.fastSender) {
    ikcp_setminrto(kcp[0], 10);
    ikcp_nodelay(kcp[0], -1, -1, 1, -1);
  }
  const std::uint32_t messages = 1000;
  std::uint32_t slap = current + 20;
  std::uint32_t index = 0;
  std::uint32_t next = 0;
  std::uint64_t total = 0;
  std::vector<char> datagram;
  char buffer[16];
  std::uint64_t ticks = 0, waiting = 0;
  while (next < messages) {
    ++current;
    ++ticks;
    waiting += static_cast<std::uint64_t>(ikcp_waitsnd(kcp[0]));
    ikcp_update(kcp[0], current);
    ikcp_update(kcp[1], current);
    for (; index < messages && static_cast<std::int32_t>(current - slap) >= 0; slap += 20) {
      std::uint32_t message[2] = {index++, current};
      ikcp_send(kcp[0], reinterpret_cast<const char*>(message), 8);
    }
    while (tunnels.Receive(1, current, datagram))
      ikcp_input(kcp[1], datagram.data(), 0, static_cast<long>(datagram.size()));
    while (tunnels.Receive(0, current, datagram))
      ikcp_input(kcp[0], datagram.data(), 0, static_cast<long>(datagram.size()));
    for (int n; (n = ikcp_recv(kcp[1], buffer, sizeof buffer)) > 0;) ikcp_send(kcp[1], buffer, n);
    for (int n; (n = ikcp_recv(kcp[0], buffer, sizeof buffer)) > 0;) {
      std::uint32_t message[2];
      std::memcpy(message, buffer, 8);
      if (message[0] != next) std::abort();  // KCP delivers in order or not at all
      const std::uint32_t rtt = current - message[1];
      ++next;
      total += rtt;
      run.maximum = std::max(run.maximum, rtt);
    }
  }
  for (auto* k : kcp) ikcp_release(k);
  run.average = static_cast<double>(total) / messages;
  run.waiting = static_cast<double>(waiting) / static_cast<double>(ticks);
  return run;
}

// Argument: the mode's row in kReferenceModes. Means over seeds of the tunnels; the reference
// printed one run of its own.
void BM_KcpReferenceExperiment(benchmark::State& state) {
  const ReferenceMode& mode = kReferenceModes[state.range(0)];
  constexpr int kSeeds = 20;
  double averages = 0, maxima = 0, resendShare = 0, waiting = 0, needless = 0, gap = 0;
  std::uint32_t worst = 0;
  for (auto _ : state) {
    averages = maxima = resendShare = waiting = needless = gap = 0;
    worst = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      const ReferenceRun r = ReferenceEcho(mode, static_cast<std::uint64_t>(seed));
      averages += r.average;
      maxima += r.maximum;
      worst = std::max(worst, r.maximum);
      resendShare += static_cast<double>(r.resends) / static_cast<double>(r.pushes);
      waiting += r.waiting;
      needless += static_cast<double>(r.needless) / static_cast<double>(r.resends);
      gap += static_cast<double>(r.resendGaps) / static_cast<double>(r.resends);
    }
  }
  state.SetLabel(mode.name);
  state.counters["avg_rtt_ms"] = averages / kSeeds;
  state.counters["ref_avg_ms"] = mode.referenceAverage;
  state.counters["max_rtt_ms"] = maxima / kSeeds;
  state.counters["ref_max_ms"] = mode.referenceMaximum;
  state.counters["worst_max_ms"] = worst;
  state.counters["resent_pct"] = 100 * resendShare / kSeeds;
  state.counters["snd_waiting"] = waiting / kSeeds;
  state.counters["needless_resend_pct"] = 100 * needless / kSeeds;
  state.counters["resend_after_ms"] = gap / kSeeds;
}
BENCHMARK(BM_KcpReferenceExperiment)->ArgName("mode")->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

struct UdpEnd {
  int fd = -1;
  sockaddr_in peer{};
  KcpConversation* kcp = nullptr;
};

int UdpOutput(const char* buffer, int length, KcpConversation*, void* user) {
  auto* end = static_cast<UdpEnd*>(user);
  ::sendto(end->fd, buffer, static_cast<std::size_t>(length), 0, reinterpret_cast<sockaddr*>(&end->peer),
           sizeof end->peer);
  return length;
}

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
      end.kcp = ikcp_create(1, &end);
      ikcp_setoutput(end.kcp, &UdpOutput);
      ikcp_nodelay(end.kcp, 1, 10, 2, 1);
      ikcp_wndsize(end.kcp, window, window);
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
      while (queued < total && ikcp_waitsnd(ends[0].kcp) < 2 * window) {
        ikcp_send(ends[0].kcp, chunk.data(), static_cast<int>(chunk.size()));
        queued += chunk.size();
      }
      const std::uint32_t now = clock();
      for (auto& end : ends) {
        for (ssize_t n; (n = ::recv(end.fd, datagram, sizeof datagram, 0)) > 0;) {
          ikcp_input(end.kcp, datagram, 0, n);
        }
        ikcp_update(end.kcp, now);
      }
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
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_KcpBulkLoopback)->Arg(128)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
