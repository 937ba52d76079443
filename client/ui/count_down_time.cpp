/*
 * Counts seconds down on a text widget. OnEnable starts a repeating timer, and each Tick lowers
 * the count, redraws the label and tells the timer by its return value whether to go on. The
 * timer's action holds a plain this, so it has to be cancelled before the component goes.
 */
#include "client/ui/count_down_time.h"

#include <fmt/format.h>
#include <cstdlib>

#include "client/foundation/timer.h"
#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/ui/text.h"

namespace ui {
namespace {

// Two digits at least, the sign in front, as the "d2" format does.
std::string D2(int value) { return fmt::format("{}{:02}", value < 0 ? "-" : "", std::abs(value)); }

}  // namespace

// Both casts cut toward zero: 75.9 gives "01:15", and -5 gives "00:-05".
std::string CountDownTime::Format(float seconds) {
  const int minutes = static_cast<int>(seconds / 60);
  const int rest = static_cast<int>(seconds - static_cast<float>(minutes) * 60);
  return D2(minutes) + ":" + D2(rest);
}

// The label is not redrawn here: a count of 60 first appears at the next tick, as 00:59.
void CountDownTime::SetParm(float countdown, bool canCallbackValue, std::function<void()> action) {
  second = countdown;
  canCallback = canCallbackValue;
  callback = std::move(action);
}

// Id 0 means no timer, so a repeated call does nothing.
void CountDownTime::CancelTimer() {
  if (timerId_) foundation::Timer::Delete(timerId_);
  timerId_ = 0;
}

void CountDownTime::Fields(engine::FieldVisitor& v) {
  v.Field("second", second);
  v.Field("canCallback", canCallback);
}

void CountDownTime::OnEnable() {
  // Without this, enabling again would leave two timers counting the same value down.
  CancelTimer();
  txtTimer = gameObject()->GetComponent<engine::Text>();
  timerId_ = foundation::Timer::Add(1, 1, [this] { return Tick(); });
}

void CountDownTime::OnDestroy() { CancelTimer(); }

bool CountDownTime::Tick() {
  second -= 1;
  // With canCallback false the count runs on below zero and the timer never ends by itself.
  if (second <= 0 && canCallback) {
    if (callback) callback();
    Show();
    // Returning false ends the timer, so CancelTimer must not find its old id.
    timerId_ = 0;
    return false;
  }
  Show();
  return true;
}

void CountDownTime::Show() {
  if (txtTimer) txtTimer->SetText(Format(second));
}

}  // namespace ui
