// The reference implementation's own echo experiment in its three modes, run through one
// simulated link and loop by two implementations: ours and Debian's Go KCP package (kcp-go).
// Each row carries the figures the reference printed for its mode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/kcp_go_peer/kcp_go_peer.h"
#include "sdk/kcp/kcp.h"

namespace {

// Each direction is a first-in, first-out tunnel that loses 5 % of datagrams, delays each by
// 30 ms up to 62 ms and holds at most 1,000. As in the reference, the loss draws without
// replacement from a bag of 0 to 99 per direction, so every hundred datagrams lose exactly five.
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

int TunnelOutput(const char* buffer, int length, void* user) {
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

// One side of the experiment, in either implementation.
class Side {
 public:
  virtual ~Side() = default;
  // The reference's settings of the mode; the sending side of the fast mode is faster still.
  void Configure(const ReferenceMode& mode, bool sender) {
    WndSize(128, 128);
    NoDelay(mode.nodelay, mode.interval, mode.resend, mode.nc);
    if (mode.fastSender && sender) {
      SetMinRto(10);
      NoDelay(-1, -1, 1, -1);
    }
  }
  virtual void WndSize(int snd, int rcv) = 0;
  virtual void NoDelay(int nodelay, int interval, int resend, int nc) = 0;
  virtual void SetMinRto(int minrto) = 0;
  virtual void Update(std::uint32_t now) = 0;
  virtual void Input(std::vector<char>& datagram, std::uint32_t now) = 0;
  virtual void Send(const char* data, int size) = 0;
  virtual int Recv(char* buffer, int size) = 0;
  virtual int WaitSnd() = 0;
};

class OurSide : public Side {
 public:
  explicit OurSide(TunnelEnd* end) : kcp_(ikcp_create(0x11223344, end)) {
    ikcp_setoutput(kcp_, [](const char* b, int n, KcpConversation*, void* user) { return TunnelOutput(b, n, user); });
  }
  ~OurSide() override { ikcp_release(kcp_); }
  void WndSize(int snd, int rcv) override { ikcp_wndsize(kcp_, snd, rcv); }
  void NoDelay(int nodelay, int interval, int resend, int nc) override {
    ikcp_nodelay(kcp_, nodelay, interval, resend, nc);
  }
  void SetMinRto(int minrto) override { ikcp_setminrto(kcp_, minrto); }
  void Update(std::uint32_t now) override { ikcp_update(kcp_, now); }
  void Input(std::vector<char>& d, std::uint32_t) override { ikcp_input(kcp_, d.data(), 0, static_cast<long>(d.size())); }
  void Send(const char* data, int size) override { ikcp_send(kcp_, data, size); }
  int Recv(char* buffer, int size) override { return ikcp_recv(kcp_, buffer, size); }
  int WaitSnd() override { return ikcp_waitsnd(kcp_); }

 private:
  KcpConversation* kcp_;
};

class KcpGoSide : public Side {
 public:
  explicit KcpGoSide(TunnelEnd* end) : h_(KcpGoCreate(0x11223344, end, &TunnelOutput)) {}
  ~KcpGoSide() override { KcpGoRelease(h_); }
  void WndSize(int snd, int rcv) override { KcpGoWndSize(h_, snd, rcv); }
  void NoDelay(int nodelay, int interval, int resend, int nc) override {
    KcpGoNoDelay(h_, nodelay, interval, resend, nc);
  }
  void SetMinRto(int minrto) override { KcpGoSetMinRto(h_, minrto); }
  void Update(std::uint32_t now) override { KcpGoUpdate(h_, now); }
  void Input(std::vector<char>& d, std::uint32_t now) override {
    KcpGoInput(h_, d.data(), static_cast<int>(d.size()), now);
  }
  void Send(const char* data, int size) override { KcpGoSend(h_, const_cast<char*>(data), size); }
  int Recv(char* buffer, int size) override { return KcpGoRecv(h_, buffer, size); }
  int WaitSnd() override { return KcpGoWaitSnd(h_); }

 private:
  int h_;
};

enum class Implementation { kOurs, kKcpGo };

std::unique_ptr<Side> MakeSide(Implementation which, TunnelEnd* end) {
  if (which == Implementation::kKcpGo) return std::make_unique<KcpGoSide>(end);
  return std::make_unique<OurSide>(end);
}

// As the reference's test does it: a 1 ms loop; both update, then side 0 sends its due
// messages, datagrams go in, side 1 echoes, side 0 takes the echoes.
ReferenceRun ReferenceEcho(const ReferenceMode& mode, Implementation which, std::uint64_t seed) {
  FifoTunnels tunnels(seed);
  std::uint32_t current = 1000;
  ReferenceRun run;
  std::map<std::uint32_t, TunnelEnd::Copy> sent[2];
  TunnelEnd ends[2] = {{&tunnels, 1, &current, &run, &sent[0]}, {&tunnels, 0, &current, &run, &sent[1]}};
  std::unique_ptr<Side> kcp[2] = {MakeSide(which, &ends[0]), MakeSide(which, &ends[1])};
  kcp[0]->Configure(mode, true);
  kcp[1]->Configure(mode, false);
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
    waiting += static_cast<std::uint64_t>(kcp[0]->WaitSnd());
    kcp[0]->Update(current);
    kcp[1]->Update(current);
    for (; index < messages && static_cast<std::int32_t>(current - slap) >= 0; slap += 20) {
      std::uint32_t message[2] = {index++, current};
      kcp[0]->Send(reinterpret_cast<const char*>(message), 8);
    }
    while (tunnels.Receive(1, current, datagram)) kcp[1]->Input(datagram, current);
    while (tunnels.Receive(0, current, datagram)) kcp[0]->Input(datagram, current);
    for (int n; (n = kcp[1]->Recv(buffer, sizeof buffer)) > 0;) kcp[1]->Send(buffer, n);
    for (int n; (n = kcp[0]->Recv(buffer, sizeof buffer)) > 0;) {
      std::uint32_t message[2];
      std::memcpy(message, buffer, 8);
      if (message[0] != next) std::abort();  // KCP delivers in order or not at all
      const std::uint32_t rtt = current - message[1];
      ++next;
      total += rtt;
      run.maximum = std::max(run.maximum, rtt);
    }
  }
  run.average = static_cast<double>(total) / messages;
  run.waiting = static_cast<double>(waiting) / static_cast<double>(ticks);
  return run;
}

// kcp-go's clock can slip when this process is held off the processor in a call; everything else
// is seeded, so a run that saw a slip is run again. `inexact` counts runs kept with one.
ReferenceRun ExactEcho(const ReferenceMode& mode, Implementation which, std::uint64_t seed, int& inexact) {
  for (int attempt = 0;; ++attempt) {
    const int slips = KcpGoClockSlips();
    ReferenceRun run = ReferenceEcho(mode, which, seed);
    if (KcpGoClockSlips() == slips) return run;
    if (attempt == 4) {
      ++inexact;
      return run;
    }
  }
}

// Arguments: the mode's row in kReferenceModes, then the implementation (0 ours, 1 kcp-go).
// Means over seeds of the tunnels; the reference printed one run of its own.
void BM_KcpReferenceExperiment(benchmark::State& state) {
  const ReferenceMode& mode = kReferenceModes[state.range(0)];
  const auto which = static_cast<Implementation>(state.range(1));
  constexpr int kSeeds = 20;
  double averages = 0, maxima = 0, resendShare = 0, waiting = 0, needless = 0, gap = 0;
  std::uint32_t worst = 0;
  int inexact = 0;
  for (auto _ : state) {
    averages = maxima = resendShare = waiting = needless = gap = 0;
    worst = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      const ReferenceRun r = ExactEcho(mode, which, static_cast<std::uint64_t>(seed), inexact);
      averages += r.average;
      maxima += r.maximum;
      worst = std::max(worst, r.maximum);
      resendShare += static_cast<double>(r.resends) / static_cast<double>(r.pushes);
      waiting += r.waiting;
      needless += r.resends ? static_cast<double>(r.needless) / static_cast<double>(r.resends) : 0;
      gap += r.resends ? static_cast<double>(r.resendGaps) / static_cast<double>(r.resends) : 0;
    }
  }
  state.SetLabel(std::string(mode.name) + (which == Implementation::kKcpGo ? ", kcp-go" : ", ours"));
  state.counters["avg_rtt_ms"] = averages / kSeeds;
  state.counters["ref_avg_ms"] = mode.referenceAverage;
  state.counters["max_rtt_ms"] = maxima / kSeeds;
  state.counters["ref_max_ms"] = mode.referenceMaximum;
  state.counters["worst_max_ms"] = worst;
  state.counters["resent_pct"] = 100 * resendShare / kSeeds;
  state.counters["snd_waiting"] = waiting / kSeeds;
  state.counters["needless_resend_pct"] = 100 * needless / kSeeds;
  state.counters["resend_after_ms"] = gap / kSeeds;
  if (which == Implementation::kKcpGo) state.counters["inexact_runs"] = inexact;
}
BENCHMARK(BM_KcpReferenceExperiment)
    ->ArgNames({"mode", "impl"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
