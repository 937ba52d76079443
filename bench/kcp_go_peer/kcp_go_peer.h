#pragma once

// Debian's Go KCP package (kcp-go) as a C library, built from peer.go: conversations by handle,
// the clock given to each call that reads it.

#include <cstdint>

extern "C" {
typedef int (*kcp_go_output)(const char* data, int size, void* user);

int KcpGoCreate(std::uint32_t conv, void* user, kcp_go_output output);
void KcpGoRelease(int h);
void KcpGoWndSize(int h, int snd, int rcv);
void KcpGoNoDelay(int h, int nodelay, int interval, int resend, int nc);
void KcpGoSetMinRto(int h, int minrto);
void KcpGoUpdate(int h, std::uint32_t now);
int KcpGoInput(int h, char* data, int size, std::uint32_t now);
int KcpGoSend(int h, char* data, int size);
int KcpGoRecv(int h, char* buffer, int size);
int KcpGoWaitSnd(int h);
// Calls in which the package's clock left the time given; a run with any is not exact.
int KcpGoClockSlips();
}
