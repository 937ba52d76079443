#include "sdk/kcp/kcp_pair.h"

KcpPair::KcpPair(LinkOptions link, std::uint32_t conv, std::uint32_t startClock) : link_(link), now_(startClock) {
  for (int i = 0; i < 2; ++i) {
    ends_[i].pair = this;
    ends_[i].index = i;
    ends_[i].kcp = ikcp_create(conv, &ends_[i]);
    ikcp_setoutput(ends_[i].kcp, &KcpPair::Output);
  }
}

KcpPair::~KcpPair() {
  for (auto& end : ends_) ikcp_release(end.kcp);
}

int KcpPair::Output(const char* buffer, int length, KcpConversation*, void* user) {
  auto* end = static_cast<End*>(user);
  end->pair->link_.Send(1 - end->index, reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(length),
                        end->pair->now_);
  return length;
}

void KcpPair::Step(std::uint32_t ms) {
  for (std::uint32_t t = 0; t < ms; ++t) {
    ++now_;
    for (auto& end : ends_) {
      for (const auto& datagram : link_.Deliver(end.index, now_)) {
        ikcp_input(end.kcp, reinterpret_cast<const char*>(datagram.data()), 0, static_cast<long>(datagram.size()));
      }
      ikcp_update(end.kcp, now_);
    }
  }
}

std::vector<std::vector<std::uint8_t>> KcpPair::Receive(int i) {
  std::vector<std::vector<std::uint8_t>> messages;
  for (int size; (size = ikcp_peeksize(ends_[i].kcp)) >= 0;) {
    std::vector<std::uint8_t> message(static_cast<std::size_t>(size));
    ikcp_recv(ends_[i].kcp, reinterpret_cast<char*>(message.data()), size);
    messages.push_back(std::move(message));
  }
  return messages;
}
