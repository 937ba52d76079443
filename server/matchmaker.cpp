/*
 * Gathers accounts in order of arrival and hands them over as one group when the window ends or
 * the match is full. The first Join starts the timer, later ones do not extend it, and the Leave
 * that empties the list cancels it. timer_ is 0 while no timer is pending.
 */
#include "server/matchmaker.h"

#include <algorithm>

namespace pawarena::server {

Matchmaker::Matchmaker(game::Scheduler& scheduler, std::chrono::milliseconds window, uint32_t max_players, Hooks hooks)
    : scheduler_(scheduler), window_(window), max_(max_players), hooks_(std::move(hooks)) {}

// The timer's callback holds this, so it must not outlive the object.
Matchmaker::~Matchmaker() {
  if (timer_) scheduler_.Cancel(timer_);
}

bool Matchmaker::Waiting(const std::string& account) const {
  return std::find(waiting_.begin(), waiting_.end(), account) != waiting_.end();
}

void Matchmaker::Join(const std::string& account) {
  if (Waiting(account)) return;
  if (waiting_.empty()) {
    deadline_ = scheduler_.Now() + window_;
    timer_ = scheduler_.After(window_, [this] {
      // This timer has just fired; clearing its id keeps Close from cancelling it.
      timer_ = 0;
      Close();
    });
  }
  waiting_.push_back(account);
  if (waiting_.size() >= max_) {
    Close();
    return;
  }
  Broadcast();
}

bool Matchmaker::Leave(const std::string& account) {
  auto it = std::find(waiting_.begin(), waiting_.end(), account);
  if (it == waiting_.end()) return false;
  waiting_.erase(it);
  if (waiting_.empty()) {
    if (timer_) scheduler_.Cancel(timer_);
    timer_ = 0;
  } else {
    Broadcast();
  }
  return true;
}

void Matchmaker::Broadcast() {
  const auto left = std::max(std::chrono::milliseconds(0), deadline_ - scheduler_.Now());
  // Rounds up to whole seconds: 14001 ms gives 15, 1 ms gives 1, and only 0 gives 0.
  if (hooks_.update) hooks_.update(waiting_, static_cast<uint32_t>(waiting_.size()), (left.count() + 999) / 1000);
}

void Matchmaker::Close() {
  if (timer_) scheduler_.Cancel(timer_);
  timer_ = 0;
  // The list is emptied before the hook runs, so a Join made from inside it opens a new match.
  std::vector<std::string> players = std::move(waiting_);
  waiting_.clear();
  if (!players.empty() && hooks_.start) hooks_.start(std::move(players));
}

}  // namespace pawarena::server
