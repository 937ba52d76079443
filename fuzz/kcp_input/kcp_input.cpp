// Arbitrary datagrams into a live conversation, each followed by a clock step and a read of
// every whole message. Input: datagrams as [length u16 little-endian][bytes], repeated.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/kcp/kcp.h"

namespace {

int Discard(const char*, int length, KcpConversation*, void*) { return length; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KcpConversation* kcp = ikcp_create(7, nullptr);
  ikcp_setoutput(kcp, &Discard);
  ikcp_nodelay(kcp, 1, 10, 2, 1);
  ikcp_setmtu(kcp, 470);
  std::uint32_t now = 0xfffff000u;  // near the wrap, so the fuzzer reaches it
  ikcp_update(kcp, now);
  // Something in flight, so acknowledgements and window fields have work to do.
  const char message[1000] = {};
  ikcp_send(kcp, message, 5);
  ikcp_send(kcp, message, sizeof message);
  ikcp_update(kcp, now += 10);

  std::vector<char> received;
  std::size_t at = 0;
  while (at + 2 <= size) {
    std::size_t length = data[at] | data[at + 1] << 8;
    at += 2;
    if (length > size - at) length = size - at;
    // An exact-size copy, so reading past the datagram is caught.
    std::vector<char> datagram(data + at, data + at + length);
    at += length;
    ikcp_input(kcp, datagram.data(), 0, static_cast<long>(datagram.size()));
    ikcp_update(kcp, now += 7);
    for (int peek; (peek = ikcp_peeksize(kcp)) >= 0;) {
      received.resize(static_cast<std::size_t>(peek));
      if (ikcp_recv(kcp, received.data(), peek) != peek) __builtin_trap();
    }
    (void)ikcp_check(kcp, now);
  }
  ikcp_release(kcp);
  return 0;
}
