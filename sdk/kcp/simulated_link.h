#pragma once

#include <cstdint>
#include <random>
#include <vector>

// A lossy datagram link between two sides (0 and 1) for tests and benchmarks: loss,
// duplication and a random one-way delay (which also reorders), all from a seeded generator.
// Time is a millisecond clock that may wrap.
struct LinkOptions {
  double loss = 0;
  double duplicate = 0;
  std::uint32_t minDelayMs = 0;
  std::uint32_t maxDelayMs = 0;
  std::uint64_t seed = 1;
};

class SimulatedLink {
 public:
  explicit SimulatedLink(LinkOptions options);

  // A datagram sent at `now` towards `side`.
  void Send(int side, const std::uint8_t* data, std::size_t size, std::uint32_t now);
  // The datagrams due at `side` by `now`, in arrival order.
  std::vector<std::vector<std::uint8_t>> Deliver(int side, std::uint32_t now);

  std::uint64_t sent() const { return sent_; }
  std::uint64_t dropped() const { return dropped_; }

 private:
  struct InFlight {
    int side;
    std::uint32_t dueAt;
    std::uint64_t order;
    std::vector<std::uint8_t> data;
  };

  LinkOptions options_;
  std::mt19937_64 random_;
  std::vector<InFlight> inFlight_;
  std::uint64_t order_ = 0;
  std::uint64_t sent_ = 0;
  std::uint64_t dropped_ = 0;
};
