#pragma once

// The KCP library: reliable, ordered delivery of messages over unreliable datagrams.
// One conversation per handle; a handle is not safe for concurrent use.

#include <cstdint>

struct KcpConversation;

extern "C" {

// Called with each datagram the conversation wants on the wire; returns the bytes taken.
typedef int (*KcpOutputFn)(const char* buffer, int length, KcpConversation* kcp, void* user);

KcpConversation* ikcp_create(std::uint32_t conv, void* user);
void ikcp_release(KcpConversation* kcp);
void ikcp_setoutput(KcpConversation* kcp, KcpOutputFn output);

// Feeds one received datagram: `size` bytes starting at `data + offset`. Returns 0, or a
// negative status when the datagram is refused (nothing of it is applied then):
// -1 not of this conversation or too short for a header, -2 cut short, -3 unknown command.
int ikcp_input(KcpConversation* kcp, const char* data, long offset, long size);

// Queues one message. 0, or -1 for an empty or missing buffer, -2 for too many fragments.
int ikcp_send(KcpConversation* kcp, const char* buffer, int length);
// Takes the next whole message. Its size, or -1 none queued, -2 not yet whole, -3 too small.
int ikcp_recv(KcpConversation* kcp, char* buffer, int length);
// Size of the next whole message, or -1.
int ikcp_peeksize(const KcpConversation* kcp);

// `current` is a millisecond clock that may wrap around 2^32.
void ikcp_update(KcpConversation* kcp, std::uint32_t current);
std::uint32_t ikcp_check(const KcpConversation* kcp, std::uint32_t current);
void ikcp_flush(KcpConversation* kcp);

// nodelay 0/1 (2: gentler back-off), interval ms, fast resend after that many skipped acks
// (0 off), nc 1 disables the congestion window. A negative value keeps the setting.
int ikcp_nodelay(KcpConversation* kcp, int nodelay, int interval, int resend, int nc);
// Windows in segments; the receive window is at least 128, the most fragments of a message.
int ikcp_wndsize(KcpConversation* kcp, int sndwnd, int rcvwnd);
int ikcp_setmtu(KcpConversation* kcp, int mtu);
int ikcp_waitsnd(const KcpConversation* kcp);
std::uint32_t ikcp_getconv(const KcpConversation* kcp);
void ikcp_setminrto(KcpConversation* kcp, int minrto);

}  // extern "C"
