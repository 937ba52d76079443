/*
 * A C interface over KcpConversation: the functions cast the byte pointers and pass the call on.
 * The caller owns the handle from ikcp_create until ikcp_release. With a null handle a call does
 * nothing or returns a fixed answer, such as -1 or 0.
 */
#include "sdk/kcp/kcp.h"

#include "sdk/kcp/kcp_conversation.h"

namespace {
const std::uint8_t* Bytes(const char* p) { return reinterpret_cast<const std::uint8_t*>(p); }
}  // namespace

extern "C" {

KcpConversation* ikcp_create(std::uint32_t conv, void* user) { return new KcpConversation(conv, user); }

void ikcp_release(KcpConversation* kcp) { delete kcp; }

void ikcp_setoutput(KcpConversation* kcp, KcpOutputFn output) {
  if (kcp) kcp->SetOutput(output);
}

// Offset and size are signed, so negative ones are refused here; the cast to size_t would turn
// them into huge lengths.
int ikcp_input(KcpConversation* kcp, const char* data, long offset, long size) {
  if (!kcp || !data || offset < 0 || size < 0) return -1;
  return kcp->Input(Bytes(data) + offset, static_cast<std::size_t>(size));
}

int ikcp_send(KcpConversation* kcp, const char* buffer, int length) {
  return kcp ? kcp->Send(Bytes(buffer), length) : -1;
}

int ikcp_recv(KcpConversation* kcp, char* buffer, int length) {
  return kcp ? kcp->Recv(reinterpret_cast<std::uint8_t*>(buffer), length) : -1;
}

int ikcp_peeksize(const KcpConversation* kcp) { return kcp ? kcp->PeekSize() : -1; }

void ikcp_update(KcpConversation* kcp, std::uint32_t current) {
  if (kcp) kcp->Update(current);
}

// Without a handle it returns `current`, the same answer Check gives when an update is due.
std::uint32_t ikcp_check(const KcpConversation* kcp, std::uint32_t current) {
  return kcp ? kcp->Check(current) : current;
}

void ikcp_flush(KcpConversation* kcp) {
  if (kcp) kcp->Flush();
}

int ikcp_nodelay(KcpConversation* kcp, int nodelay, int interval, int resend, int nc) {
  return kcp ? kcp->NoDelay(nodelay, interval, resend, nc) : -1;
}

int ikcp_wndsize(KcpConversation* kcp, int sndwnd, int rcvwnd) { return kcp ? kcp->WndSize(sndwnd, rcvwnd) : -1; }

int ikcp_setmtu(KcpConversation* kcp, int mtu) { return kcp ? kcp->SetMtu(mtu) : -1; }

// A null handle counts as nothing waiting, not as an error.
int ikcp_waitsnd(const KcpConversation* kcp) { return kcp ? kcp->WaitSnd() : 0; }

std::uint32_t ikcp_getconv(const KcpConversation* kcp) { return kcp ? kcp->conv() : 0; }

void ikcp_setminrto(KcpConversation* kcp, int minrto) {
  if (kcp) kcp->SetMinRto(minrto);
}

}  // extern "C"
