#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// Listeners of a widget's event. Each added listener gets an id, by which it is removed.
// Invoke calls a snapshot in the order they were added, so a listener may remove itself or
// another while it runs (those still run this once).
template <typename... Args>
class ListenerList {
 public:
  using Listener = std::function<void(Args...)>;
  using Id = std::uint64_t;

  Id AddListener(Listener listener) {
    const Id id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
  }
  bool RemoveListener(Id id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](auto& l) { return l.first == id; });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int count() const { return static_cast<int>(listeners_.size()); }

  void Invoke(Args... args) const {
    auto snapshot = listeners_;
    for (auto& [id, listener] : snapshot) {
      if (listener) listener(args...);
    }
  }

 private:
  std::vector<std::pair<Id, Listener>> listeners_;
  Id nextId_ = 1;
};

}  // namespace engine
