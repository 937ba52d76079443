#pragma once

#include <exception>
#include <functional>
#include <optional>

namespace store {

// The result of an asynchronous store call: a value, or the error that ended it.
template <typename T>
struct StoreOutcome {
  std::optional<T> value;
  std::exception_ptr error;

  bool failed() const { return error != nullptr; }
};

template <typename T>
using StoreCallback = std::function<void(StoreOutcome<T>)>;

}  // namespace store
