#pragma once

#include <cstdint>
#include <vector>

#include "sdk/kcp/kcp.h"
#include "sdk/kcp/simulated_link.h"

// Two conversations joined by a SimulatedLink and driven by one stepped clock.
class KcpPair {
 public:
  KcpPair(LinkOptions link, std::uint32_t conv, std::uint32_t startClock);
  ~KcpPair();
  KcpPair(const KcpPair&) = delete;
  KcpPair& operator=(const KcpPair&) = delete;

  KcpConversation* side(int i) { return ends_[i].kcp; }
  std::uint32_t now() const { return now_; }
  SimulatedLink& link() { return link_; }

  // Applies `fn` to both conversations (settings).
  template <typename Fn>
  void Configure(Fn fn) {
    fn(ends_[0].kcp);
    fn(ends_[1].kcp);
  }

  // Advances the clock 1 ms at a time: due datagrams go in, then each side updates.
  void Step(std::uint32_t ms);
  // Every whole message waiting at side `i`.
  std::vector<std::vector<std::uint8_t>> Receive(int i);

 private:
  struct End {
    KcpPair* pair = nullptr;
    int index = 0;
    KcpConversation* kcp = nullptr;
  };
  static int Output(const char* buffer, int length, KcpConversation* kcp, void* user);

  SimulatedLink link_;
  std::uint32_t now_;
  End ends_[2];
};
