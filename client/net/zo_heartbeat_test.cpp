/*
 * Runs a 10-second heartbeat on a virtual clock, once with each beat answered and once with none,
 * and compares the send times, Check and the log. The answer is a ResetTimeout made inside the
 * sender, so it falls in the same virtual millisecond as the beat.
 */
#include "client/net/zo_heartbeat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "client/net/virtual_net_scheduler.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"

namespace net {
namespace {

using namespace std::chrono_literals;

TEST(ZoHeartbeatTest, BeatsGoOutEveryIntervalAndSilenceOverItIsNotedAtTheNextBeat) {
  struct Case {
    const char* name;
    bool answered;
  };
  for (const Case c : {Case{"answered", true}, Case{"silent", false}}) {
    SCOPED_TRACE(c.name);
    auto log = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log);
    auto clock = std::make_shared<VirtualNetScheduler>();
    std::vector<std::chrono::milliseconds> beats;
    // The sender needs the heartbeat before it is built; the pointer is set before Start, which
    // makes the first call to the sender.
    ZoHeartbeat* self = nullptr;
    ZoHeartbeat heartbeat(
        10, 4097,
        [&](std::uint32_t id) {
          EXPECT_EQ(id, 4097u);
          beats.push_back(clock->Now());
          if (c.answered) self->ResetTimeout();
        },
        clock);
    self = &heartbeat;
    EXPECT_TRUE(heartbeat.Check());
    heartbeat.Start();
    EXPECT_EQ(beats, (std::vector<std::chrono::milliseconds>{0ms}));  // the first beat goes out at once
    clock->AdvanceBy(9999ms);
    EXPECT_EQ(beats.size(), 1u);
    EXPECT_TRUE(heartbeat.Check());
    clock->AdvanceBy(1ms);
    EXPECT_EQ(heartbeat.Check(), true);  // exactly the interval is not silence yet
    // At 10001 ms the answered case has 1 ms of silence, the silent one 10001 ms.
    clock->AdvanceBy(1ms);
    EXPECT_EQ(heartbeat.Check(), c.answered);
    // The clock reaches 30001 ms; without answers, the beats at 20 s and 30 s each log a line.
    clock->AdvanceBy(20s);
    heartbeat.Stop();
    clock->AdvanceBy(60s);
    engine::Log::RemoveSink(log);

    EXPECT_EQ(beats, (std::vector<std::chrono::milliseconds>{0ms, 10s, 20s, 30s}));
    EXPECT_EQ(heartbeat.Check(), false);  // nothing answers once it has stopped
    // The beat at 10 s finds 10 s of silence, which is still within the limit.
    EXPECT_EQ(log->Count("超时处理?"), c.answered ? 0 : 2);
    EXPECT_EQ(log->Count(">>>>>> heart beat start******************************"), 1);
    EXPECT_EQ(log->Count(">>>>>> heart beat stop******************************"), 1);
    EXPECT_EQ(clock->pending(), 0u);
  }
}

}  // namespace
}  // namespace net
