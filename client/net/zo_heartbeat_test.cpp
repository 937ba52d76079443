#include "client/net/zo_heartbeat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"

namespace net {
namespace {

using namespace std::chrono_literals;

// Counts the beats a heartbeat sends; optionally answers each one as a live server would.
struct Beats {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::uint32_t> ids;
  bool WaitFor(std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return ids.size() >= n; });
  }
};

TEST(ZoHeartbeatTest, SilenceOverTheIntervalIsNotedAtTheNextBeat) {
  struct Case {
    const char* name;
    bool answered;
  };
  for (const Case c : {Case{"answered", true}, Case{"silent", false}}) {
    SCOPED_TRACE(c.name);
    auto log = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log);
    Beats beats;
    ZoHeartbeat* self = nullptr;
    ZoHeartbeat heartbeat(1, 4097, [&](std::uint32_t id) {
      if (c.answered) self->ResetTimeout();
      {
        std::lock_guard lock(beats.mutex);
        beats.ids.push_back(id);
      }
      beats.changed.notify_all();
    });
    self = &heartbeat;
    EXPECT_TRUE(heartbeat.Check());
    heartbeat.Start();
    {
      std::lock_guard lock(beats.mutex);
      EXPECT_EQ(beats.ids.size(), 1u);  // the first beat goes out at once
    }
    ASSERT_TRUE(beats.WaitFor(3));
    heartbeat.Stop();
    engine::Log::RemoveSink(log);

    EXPECT_EQ(beats.ids, (std::vector<std::uint32_t>{4097, 4097, 4097}));
    EXPECT_EQ(heartbeat.Check(), c.answered);
    EXPECT_EQ(log->Contains("超时处理?"), !c.answered);
    EXPECT_EQ(log->Count(">>>>>> heart beat start******************************"), 1);
    EXPECT_EQ(log->Count(">>>>>> heart beat stop******************************"), 1);
  }
}

}  // namespace
}  // namespace net
