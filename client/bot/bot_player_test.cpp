#include "client/bot/bot_player.h"

#include <gtest/gtest.h>

#include <memory>

#include "client/net/virtual_net_scheduler.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"

namespace bot {
namespace {

using std::chrono::milliseconds;

// With no page open nothing changes after the first look: the bot gives up once the stall time
// has passed on its clock, which stands still for the first looks, then each frame moves on by
// 1 ms, holding at the limit for a while.
TEST(BotPlayerTest, GivesUpOnlyOnceTheStallTimeHasPassedOnItsClock) {
  engine::Time::SetFixedStep(1.0f / 60);
  auto clock = std::make_shared<net::VirtualNetScheduler>();
  constexpr milliseconds kStall{2000};
  int frames = 0;
  int framesAtLimit = 0;
  const auto hook = engine::Engine::AddHook(engine::FramePhase::Input, [&] {
    if (++frames > 30 && (clock->Now() < kStall || ++framesAtLimit > 100)) clock->AdvanceBy(milliseconds(1));
  });
  BotOptions options;
  options.stallSeconds = 2;
  options.clock = clock;
  options.idlePause = milliseconds(0);
  EXPECT_EQ(BotPlayer(options).Run(), 3);
  EXPECT_GT(framesAtLimit, 100) << "given up while the clock stood at the limit";
  EXPECT_GT(clock->Now(), kStall);
  EXPECT_LE(clock->Now(), kStall + milliseconds(20)) << "the next looks after the limit give up";
  engine::Engine::RemoveHook(hook);
}

}  // namespace
}  // namespace bot
