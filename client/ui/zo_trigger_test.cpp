/*
 * Drives gestures through the engine's real pointer input and counts the handlers that ZoTrigger
 * sets on one widget. A helper queues a pointer event at a canvas position and runs a frame to
 * deliver it; the widget's ZoEventTrigger then decides between click, double click, press, long
 * press and drag. Time moves by a fixed step per frame, so holds and gaps are counted in frames.
 * Handlers are attached before a frame is run and the input sent, because the trigger's Start has
 * to make the image a pointer target first.
 */
#include "client/ui/zo_trigger.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/input/event_trigger.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_camera.h"

namespace ui {
namespace {

using engine::Engine;
using engine::Input;
using engine::Vector2;

// A widget on a real canvas, driven through the engine's pointer input.
class Triggers : public ::testing::Test {
 protected:
  Triggers() {
    engine::Time::SetFixedStep(1.0f / 64);  // exact in binary: 16 frames are 0.25 s
    engine::GameObject::Create("events")->AddComponent<engine::EventSystem>();
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    widget = engine::GameObject::Create("slot", canvas);
    widget->transform().SetSizeDelta({200, 200});
    auto* image = widget->AddComponent<engine::Image>();
    // Switched off so that StartMakesTheGraphicAPointerTarget can see the trigger switch it on.
    image->SetRaycastTarget(false);
    Engine::RunFrame();
  }
  ~Triggers() override {
    engine::Time::SetFixedStep(0);
  }
  static Vector2 At(Vector2 p) { return engine::UICamera::CanvasToScreen(p); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::RunFrame();
  }
  // The event is queued first and the frame delivers it, so a press or a release costs one frame
  // each and a Tap two. Tests that count time have to include these frames.
  void Down(Vector2 p = {0, 0}) { Input::PointerDown(At(p)), Engine::RunFrame(); }
  void Up(Vector2 p = {0, 0}) { Input::PointerUp(At(p)), Engine::RunFrame(); }
  void Move(Vector2 p) { Input::PointerMove(At(p)), Engine::RunFrame(); }
  void Tap() { Down(), Up(); }
  // The handler keeps a reference to n and stays on the widget until another replaces it, so n
  // must outlive the frames in which the gesture can still fire.
  ZoTrigger::Fn Count(int& n) {
    return [&n](engine::PointerEventData&) { ++n; };
  }

  engine::GameObject* widget;
};

TEST_F(Triggers, StartMakesTheGraphicAPointerTarget) {
  int clicks = 0;
  ZoTrigger::Click(widget, Count(clicks));
  Frames(1);
  EXPECT_TRUE(widget->GetComponent<engine::Image>()->raycastTarget());
  Tap();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Triggers, PressFiresOnlyAfterMoreThanAQuarterSecond) {
  float downAt = -1, pressedAt = -1;
  int presses = 0, clicks = 0;
  ZoTrigger::PointerDown(widget, [&](engine::PointerEventData&) { downAt = engine::Time::time(); });
  ZoTrigger::Press(widget, [&](engine::PointerEventData&) {
    ++presses;
    pressedAt = engine::Time::time();
  });
  ZoTrigger::Click(widget, Count(clicks));
  Frames(1);
  // The wait below gives up one second after the press, so a press that never comes fails the test
  // instead of hanging it.
  Down();
  while (presses == 0 && engine::Time::time() - downAt < 1) Frames(1);
  EXPECT_EQ(presses, 1);
  // The first frame strictly past 0.25 s: one step after the frame at exactly 0.25 s.
  EXPECT_FLOAT_EQ(pressedAt - downAt, 0.25f + 1.0f / 64);
  // The button is still held, so a press that repeated like a long press would raise the count
  // here.
  Frames(30);
  EXPECT_EQ(presses, 1);
  Up();
  EXPECT_EQ(clicks, 0);  // the hold swallows the click

  Down();
  // With the frame of the release this hold lasts 11 frames, about 0.17 s, which is short of a
  // press and so remains a click.
  Frames(10);
  Up();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Triggers, LongPressRepeatsEveryFrameUntilRelease) {
  std::vector<float> fired;
  float downAt = -1;
  ZoTrigger::PointerDown(widget, [&](engine::PointerEventData&) { downAt = engine::Time::time(); });
  ZoTrigger::LongPress(widget, [&](engine::PointerEventData& data) {
    fired.push_back(engine::Time::time());
    EXPECT_EQ(data.position, At({0, 0}));  // the data of the press
  });
  Frames(1);
  Down();
  while (engine::Time::time() - downAt < 1) Frames(1);
  Up();
  ASSERT_FALSE(fired.empty());
  // 0.2 s is no whole number of steps: 12 frames are 0.1875 s and 13 are 0.2031 s, so the first
  // call is due on the 13th frame and the bound allows one step of delay.
  EXPECT_GT(fired.front() - downAt, 0.2f);
  EXPECT_LE(fired.front() - downAt, 0.2f + 1.0f / 64);
  for (std::size_t i = 1; i < fired.size(); ++i) EXPECT_FLOAT_EQ(fired[i] - fired[i - 1], 1.0f / 64);
  const std::size_t count = fired.size();
  // The count was taken after the release, so a watcher that kept running would add to it in these
  // frames.
  Frames(10);
  EXPECT_EQ(fired.size(), count);
}

TEST_F(Triggers, NothingFiresWhileTimeStandsStill) {
  int presses = 0, longPresses = 0;
  ZoTrigger::Press(widget, Count(presses));
  ZoTrigger::LongPress(widget, Count(longPresses));
  Frames(1);
  engine::Time::SetTimeScale(0);
  Down();
  // Over three seconds of frames, far beyond both hold times, but none of it counts as game time.
  Frames(200);
  EXPECT_EQ(presses + longPresses, 0);
  engine::Time::SetTimeScale(1);
  // The same hold goes on without a new press. 20 frames are 0.3125 s, enough for both the 0.2 s
  // and the 0.25 s limit.
  Frames(20);
  EXPECT_EQ(presses, 1);
  EXPECT_GT(longPresses, 0);
  Up();
}

TEST_F(Triggers, DoubleClickNeedsTwoClicksWithinPointThreeSeconds) {
  engine::Time::SetFixedStep(0.01f);
  struct Case {
    int framesBetween;  // each tap takes two frames
    int doubles;
  };
  // The second click comes framesBetween + 2 frames after the first. Neither case lies on 0.3 s
  // itself, where rounding of the 0.01 s step would decide the result.
  const Case cases[] = {{27, 1}, {29, 0}};  // 0.29 s and 0.31 s from click to click
  // The triggers stay on the widget for the whole test, so their counters must too.
  int clicks = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.framesBetween);
    clicks = 0;
    // This counter may end with its round because the next DoubleClick call replaces its handler
    // before another frame runs. The Click handler is not replaced after the loop.
    int doubles = 0;
    ZoTrigger::Click(widget, Count(clicks));
    ZoTrigger::DoubleClick(widget, Count(doubles));
    // A full second of rest, so the first tap cannot pair with the last click of the round before.
    Frames(100);
    Tap();
    Frames(c.framesBetween);
    Tap();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(doubles, c.doubles);
  }
  // A third quick click after a double click starts a new count.
  int doubles = 0;
  ZoTrigger::DoubleClick(widget, Count(doubles));
  Frames(100);
  // Clicks one and two make the double and the third stands alone, so the fourth completes a
  // second double.
  Tap(), Tap(), Tap();
  EXPECT_EQ(doubles, 1);
  Tap();
  EXPECT_EQ(doubles, 2);
}

TEST_F(Triggers, ClickAfterADragIsSwallowedOnlyOnDraggableWidgets) {
  struct Case {
    const char* name;
    bool draggable;
    int clicks;
  };
  for (const Case& c : {Case{"draggable", true, 0}, Case{"click only", false, 1}}) {
    SCOPED_TRACE(c.name);
    auto* trigger = ZoEventTrigger::Get(widget);
    // Removes the handler of the draggable round, which would otherwise keep the widget draggable
    // and refer to a counter that is gone.
    trigger->onDrag = nullptr;
    int clicks = 0, drags = 0;
    ZoTrigger::Click(widget, Count(clicks));
    if (c.draggable) ZoTrigger::Drag(widget, Count(drags));
    Frames(1);
    Down();
    Move({30, 0});
    Move({40, 0});
    Up({40, 0});
    // The flag is set in both rounds and outlasts the release, so it cannot swallow a click by
    // itself: the widget must also have a drag or hold handler.
    EXPECT_TRUE(trigger->isDrag);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(drags > 0, c.draggable);
  }
}

TEST_F(Triggers, OneHandlerPerGestureAndTheGenericList) {
  int first = 0, second = 0;
  ZoTrigger::Click(widget, Count(first));
  ZoTrigger::Click(widget, Count(second));
  // An empty handler has to be skipped by the trigger, since calling an empty std::function
  // throws.
  ZoTrigger::PointerEnter(widget, nullptr);
  Frames(1);
  Tap();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(widget->GetComponents<ZoEventTrigger>().size(), 1u);

  auto log = std::make_shared<engine::MemoryLogSink>();
  engine::Log::AddSink(log);
  auto* plain = engine::GameObject::Create("plain");
  ZoTrigger::RemoveEvent(plain, 4);
  EXPECT_TRUE(log->Contains("cant remove event 4 comp is not exist"));

  int generic = 0;
  const int click = static_cast<int>(engine::EventTriggerType::PointerClick);
  ZoTrigger::AddEvent(widget, click, [&](engine::BaseEventData&) { ++generic; });
  // Unlike the ZoTrigger gestures, the generic list adds handlers instead of replacing them, so
  // one tap gives 1 + 10 = 11.
  ZoTrigger::AddEvent(widget, click, [&](engine::BaseEventData&) { generic += 10; });
  Tap();
  EXPECT_EQ(generic, 11);
  // Takes off one entry, the first added for this kind. The next tap then adds 10 for 21; removing
  // the second entry would give 12, and removing both would leave 11.
  ZoTrigger::RemoveEvent(widget, click);
  Tap();
  EXPECT_EQ(generic, 21);
  engine::Log::RemoveSink(log);
}

}  // namespace
}  // namespace ui
