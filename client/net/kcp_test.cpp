/*
 * Checks the two guards of the KCP binding: a null handle must raise KcpError with its exact text,
 * and a range outside the buffer must come back as an error code without changing the
 * conversation.
 */
#include "client/net/kcp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace net {
namespace {

TEST(KcpTest, EveryGuardedCallRefusesAZeroHandleWithItsText) {
  // As long as the sizes passed below, so the ranges are valid and only the handle can be at
  // fault.
  std::vector<std::uint8_t> bytes(32);
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"KcpRelease", [] { Kcp::KcpRelease(nullptr); }},
      {"KcpSetoutput", [] { Kcp::KcpSetoutput(nullptr, nullptr); }},
      {"KcpInput", [&] { Kcp::KcpInput(nullptr, bytes, 0, 32); }},
      {"KcpSend", [&] { Kcp::KcpSend(nullptr, bytes, 32); }},
      {"KcpRecv", [&] { Kcp::KcpRecv(nullptr, bytes, 32); }},
      {"KcpPeeksize", [] { Kcp::KcpPeeksize(nullptr); }},
      {"KcpUpdate", [] { Kcp::KcpUpdate(nullptr, 0); }},
      {"KcpCheck", [] { Kcp::KcpCheck(nullptr, 0); }},
      {"KcpFlush", [] { Kcp::KcpFlush(nullptr); }},
      {"KcpNodelay", [] { Kcp::KcpNodelay(nullptr, 1, 10, 1, 1); }},
      {"KcpWndsize", [] { Kcp::KcpWndsize(nullptr, 32, 32); }},
      {"KcpSetmtu", [] { Kcp::KcpSetmtu(nullptr, 470); }},
      {"KcpWaitsnd", [] { Kcp::KcpWaitsnd(nullptr); }},
      {"KcpGetconv", [] { Kcp::KcpGetconv(nullptr); }},
      {"KcpSetminrto", [] { Kcp::KcpSetminrto(nullptr, 10); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    try {
      call();
      // Reached only if the call returned without throwing. An exception of another type is not
      // caught here and fails the test.
      ADD_FAILURE() << "no error";
    } catch (const KcpError& e) {
      EXPECT_STREQ(e.what(), "kcp error, kcp point is zero");
    }
  }
}

TEST(KcpTest, RangesOutsideTheBufferAreRefused) {
  KcpHandle kcp = Kcp::KcpCreate(7, 7);
  ASSERT_NE(kcp, nullptr);
  EXPECT_EQ(Kcp::KcpGetconv(kcp), 7u);
  std::vector<std::uint8_t> bytes(30);
  // From offset 10 only 20 of the 30 bytes remain, so 21 is one too many. The next case shows that
  // an offset past the end is refused even for zero bytes.
  EXPECT_EQ(Kcp::KcpInput(kcp, bytes, 10, 21), -1);
  EXPECT_EQ(Kcp::KcpInput(kcp, bytes, 31, 0), -1);
  EXPECT_EQ(Kcp::KcpInput(kcp, bytes, -1, 4), -1);
  EXPECT_EQ(Kcp::KcpSend(kcp, bytes, 31), -1);
  EXPECT_EQ(Kcp::KcpRecv(kcp, bytes, 31), -3);
  // The refused send queued nothing; the valid one below then leaves one segment waiting.
  EXPECT_EQ(Kcp::KcpWaitsnd(kcp), 0);
  EXPECT_EQ(Kcp::KcpSend(kcp, bytes, 30), 0);
  EXPECT_EQ(Kcp::KcpWaitsnd(kcp), 1);
  Kcp::KcpRelease(kcp);
}

}  // namespace
}  // namespace net
