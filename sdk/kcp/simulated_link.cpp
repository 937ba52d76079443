#include "sdk/kcp/simulated_link.h"

#include <algorithm>

SimulatedLink::SimulatedLink(LinkOptions options) : options_(options), random_(options.seed) {}

void SimulatedLink::Send(int side, const std::uint8_t* data, std::size_t size, std::uint32_t now) {
  ++sent_;
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (chance(random_) < options_.loss) {
    ++dropped_;
    return;
  }
  const int copies = chance(random_) < options_.duplicate ? 2 : 1;
  std::uniform_int_distribution<std::uint32_t> delay(options_.minDelayMs,
                                                     std::max(options_.minDelayMs, options_.maxDelayMs));
  for (int i = 0; i < copies; ++i) {
    inFlight_.push_back({side, now + delay(random_), order_++, std::vector<std::uint8_t>(data, data + size)});
  }
}

std::vector<std::vector<std::uint8_t>> SimulatedLink::Deliver(int side, std::uint32_t now) {
  std::vector<InFlight> due;
  auto kept = std::partition(inFlight_.begin(), inFlight_.end(), [&](const InFlight& f) {
    return f.side != side || static_cast<std::int32_t>(now - f.dueAt) < 0;
  });
  std::move(kept, inFlight_.end(), std::back_inserter(due));
  inFlight_.erase(kept, inFlight_.end());
  std::sort(due.begin(), due.end(), [](const InFlight& x, const InFlight& y) {
    const auto d = static_cast<std::int32_t>(x.dueAt - y.dueAt);
    return d != 0 ? d < 0 : x.order < y.order;
  });
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(due.size());
  for (auto& f : due) out.push_back(std::move(f.data));
  return out;
}
