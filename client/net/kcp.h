#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

#include "sdk/kcp/kcp.h"

namespace net {

using KcpHandle = KcpConversation*;

// Raised by every guarded call but KcpCreate when it is given a zero handle.
class KcpError : public std::runtime_error {
 public:
  KcpError() : std::runtime_error("kcp error, kcp point is zero") {}
};

// The binding to the KCP library: one guarded call per library call.
class Kcp {
 public:
  static constexpr const char* KcpDLL = "kcp";

  static KcpHandle KcpCreate(std::uint32_t conv, std::uintptr_t user);
  static void KcpRelease(KcpHandle kcp);
  static void KcpSetoutput(KcpHandle kcp, KcpOutputFn output);
  // `size` bytes of `buffer` from `offset`; a range outside the buffer is refused with -1.
  static int KcpInput(KcpHandle kcp, std::span<const std::uint8_t> buffer, long offset, long size);
  static int KcpSend(KcpHandle kcp, std::span<const std::uint8_t> buffer, int length);
  static int KcpRecv(KcpHandle kcp, std::span<std::uint8_t> buffer, int length);
  static int KcpPeeksize(KcpHandle kcp);
  static void KcpUpdate(KcpHandle kcp, std::uint32_t current);
  static std::uint32_t KcpCheck(KcpHandle kcp, std::uint32_t current);
  static void KcpFlush(KcpHandle kcp);
  static int KcpNodelay(KcpHandle kcp, int nodelay, int interval, int resend, int nc);
  static int KcpWndsize(KcpHandle kcp, int sndwnd, int rcvwnd);
  static int KcpSetmtu(KcpHandle kcp, int mtu);
  static int KcpWaitsnd(KcpHandle kcp);
  static std::uint32_t KcpGetconv(KcpHandle kcp);
  static void KcpSetminrto(KcpHandle kcp, int minrto);
};

}  // namespace net
