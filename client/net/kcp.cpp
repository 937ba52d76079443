/*
 * Puts checks in front of the KCP library's C functions. Calls that take a handle throw KcpError
 * on a null one, and calls that take a buffer also test the range before a raw pointer reaches the
 * library. What the library returns is handed back unchanged.
 */
#include "client/net/kcp.h"

namespace net {

namespace {

KcpHandle Checked(KcpHandle kcp) {
  if (kcp == nullptr) throw KcpError();
  return kcp;
}

// Size is compared with what remains after offset, since offset + size could overflow; the offset
// test must come first or the subtraction would wrap. With 30 bytes and offset 10, 20 remain, so
// size 21 fails, while offset 30 with size 0 passes.
bool InBuffer(std::size_t bufferSize, long offset, long size) {
  return offset >= 0 && size >= 0 && static_cast<unsigned long>(offset) <= bufferSize &&
         static_cast<unsigned long>(size) <= bufferSize - static_cast<unsigned long>(offset);
}

}  // namespace

// There is no handle to test yet, and a null result is passed on as it is.
KcpHandle Kcp::KcpCreate(std::uint32_t conv, std::uintptr_t user) {
  return ikcp_create(conv, reinterpret_cast<void*>(user));
}

void Kcp::KcpRelease(KcpHandle kcp) { ikcp_release(Checked(kcp)); }

void Kcp::KcpSetoutput(KcpHandle kcp, KcpOutputFn output) { ikcp_setoutput(Checked(kcp), output); }

int Kcp::KcpInput(KcpHandle kcp, std::span<const std::uint8_t> buffer, long offset, long size) {
  // Tested before the range, so a null handle throws even when the range is bad too.
  Checked(kcp);
  if (!InBuffer(buffer.size(), offset, size)) return -1;
  return ikcp_input(kcp, reinterpret_cast<const char*>(buffer.data()), offset, size);
}

int Kcp::KcpSend(KcpHandle kcp, std::span<const std::uint8_t> buffer, int length) {
  Checked(kcp);
  if (!InBuffer(buffer.size(), 0, length)) return -1;
  return ikcp_send(kcp, reinterpret_cast<const char*>(buffer.data()), length);
}

int Kcp::KcpRecv(KcpHandle kcp, std::span<std::uint8_t> buffer, int length) {
  Checked(kcp);
  // A bad length gives -3 here, but -1 in KcpInput and KcpSend.
  if (!InBuffer(buffer.size(), 0, length)) return -3;
  return ikcp_recv(kcp, reinterpret_cast<char*>(buffer.data()), length);
}

int Kcp::KcpPeeksize(KcpHandle kcp) { return ikcp_peeksize(Checked(kcp)); }

void Kcp::KcpUpdate(KcpHandle kcp, std::uint32_t current) { ikcp_update(Checked(kcp), current); }

std::uint32_t Kcp::KcpCheck(KcpHandle kcp, std::uint32_t current) { return ikcp_check(Checked(kcp), current); }

void Kcp::KcpFlush(KcpHandle kcp) { ikcp_flush(Checked(kcp)); }

int Kcp::KcpNodelay(KcpHandle kcp, int nodelay, int interval, int resend, int nc) {
  return ikcp_nodelay(Checked(kcp), nodelay, interval, resend, nc);
}

int Kcp::KcpWndsize(KcpHandle kcp, int sndwnd, int rcvwnd) { return ikcp_wndsize(Checked(kcp), sndwnd, rcvwnd); }

int Kcp::KcpSetmtu(KcpHandle kcp, int mtu) { return ikcp_setmtu(Checked(kcp), mtu); }

int Kcp::KcpWaitsnd(KcpHandle kcp) { return ikcp_waitsnd(Checked(kcp)); }

std::uint32_t Kcp::KcpGetconv(KcpHandle kcp) { return ikcp_getconv(Checked(kcp)); }

void Kcp::KcpSetminrto(KcpHandle kcp, int minrto) { ikcp_setminrto(Checked(kcp), minrto); }

}  // namespace net
