#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <utility>

namespace foundation {

// A callable with an identity, so that a handler can be removed again by handing in an
// equal one. Two delegates are equal when they call the same method on the same object
// (however many times they were made), or when one is a copy of the other (for lambdas and
// other function objects, which have no method to compare).
template <typename Signature>
class Delegate;

template <typename R, typename... Args>
class Delegate<R(Args...)> {
 public:
  Delegate() = default;

  template <typename C>
  Delegate(C* target, R (C::*method)(Args...))
      : fn_([target, method](Args... args) -> R { return (target->*method)(std::forward<Args>(args)...); }),
        target_(target),
        type_(&typeid(C)) {
    static_assert(sizeof(method) <= sizeof(method_));
    std::memcpy(method_.data(), &method, sizeof(method));
  }

  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Delegate> &&
                                                    std::is_invocable_r_v<R, F&, Args...>>>
  Delegate(F&& function)  // NOLINT: implicit on purpose, so lambdas pass as handlers
      : fn_(std::forward<F>(function)), serial_(NextSerial()) {}

  R operator()(Args... args) const { return fn_(std::forward<Args>(args)...); }
  explicit operator bool() const { return static_cast<bool>(fn_); }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.target_ == b.target_ && a.type_ == b.type_ && a.serial_ == b.serial_ && a.method_ == b.method_;
  }

 private:
  static std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
  }

  std::function<R(Args...)> fn_;
  const void* target_ = nullptr;
  const std::type_info* type_ = nullptr;
  std::uint64_t serial_ = 0;
  std::array<unsigned char, 2 * sizeof(void*)> method_{};
};

}  // namespace foundation
