#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine {

// A pool of reusable objects: Get hands out the most recently returned one, or makes a new one;
// Release takes one back and keeps it while the pool holds fewer than `maxSize`, else destroys
// it. Main thread only. The destructor destroys nothing: call Clear while the pooled things are
// still alive.
template <typename T>
class ObjectPool {
 public:
  struct Actions {
    std::function<T()> create;
    std::function<void(const T&)> onTake;
    std::function<void(const T&)> onReturn;
    std::function<void(const T&)> onDestroy;
  };
  struct Options {
    bool collectionCheck = true;  // refuse an object that is already in the pool
    int initialCapacity = 10;
    int maxSize = 10000;
  };

  explicit ObjectPool(Actions actions) : ObjectPool(std::move(actions), Options{}) {}
  ObjectPool(Actions actions, Options options) : actions_(std::move(actions)), options_(options) {
    inactive_.reserve(static_cast<std::size_t>(std::max(0, options_.initialCapacity)));
  }
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // An object that `create` could not make (a null pointer) is handed out as it is, uncounted
  // and without `onTake`.
  T Get() {
    T item;
    if (!inactive_.empty()) {
      item = std::move(inactive_.back());
      inactive_.pop_back();
    } else {
      if (!actions_.create) return T{};
      item = actions_.create();
      if (IsNull(item)) return item;
      ++countAll_;
    }
    if (actions_.onTake) actions_.onTake(item);
    return item;
  }

  // False when the object was refused: null, or (with the collection check) already here.
  bool Release(T item) {
    if (IsNull(item)) return false;
    if (options_.collectionCheck && std::find(inactive_.begin(), inactive_.end(), item) != inactive_.end()) {
      Log::Error("an object was returned to its pool twice");
      return false;
    }
    if (actions_.onReturn) actions_.onReturn(item);
    if (static_cast<int>(inactive_.size()) < options_.maxSize) {
      inactive_.push_back(std::move(item));
    } else {
      --countAll_;
      if (actions_.onDestroy) actions_.onDestroy(item);
    }
    return true;
  }

  // Destroys every object waiting in the pool; objects handed out stay counted.
  void Clear() {
    auto waiting = std::move(inactive_);
    inactive_.clear();
    for (auto& item : waiting) {
      --countAll_;
      if (actions_.onDestroy) actions_.onDestroy(item);
    }
  }

  int countAll() const { return countAll_; }
  int countInactive() const { return static_cast<int>(inactive_.size()); }
  int countActive() const { return countAll_ - countInactive(); }
  int maxSize() const { return options_.maxSize; }

 private:
  static bool IsNull(const T& item) {
    if constexpr (requires { item == nullptr; }) {
      return item == nullptr;
    } else {
      return false;
    }
  }

  Actions actions_;
  Options options_;
  std::vector<T> inactive_;
  int countAll_ = 0;
};

}  // namespace engine
