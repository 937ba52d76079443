#pragma once

#include <coroutine>
#include <memory>

#include "engine/resources/resources.h"

namespace content {

// Makes a pending built-in resource request awaitable. Any coroutine may `co_await` it and
// gets the asset (or null); the continuation runs from the request's completion event, on the
// main thread. Frame-driven routines, which only await done flags, await the awaiter by
// reference and then read `result()`.
template <typename T>
class ResourceRequestAwaiter {
 public:
  explicit ResourceRequestAwaiter(std::shared_ptr<engine::ResourceRequest<T>> request)
      : resourceRequest(std::move(request)) {}

  bool isDone() const { return !resourceRequest || resourceRequest->isDone(); }
  std::shared_ptr<T> result() const { return resourceRequest ? resourceRequest->asset() : nullptr; }

  bool await_ready() const { return isDone(); }
  void await_suspend(std::coroutine_handle<> continuation) {
    Continuation = continuation;
    // The listener holds no reference to the request, so request and listener never keep
    // each other alive.
    resourceRequest->OnCompleted([handle = continuation](engine::AsyncOperation&) { handle.resume(); });
  }
  std::shared_ptr<T> await_resume() const { return result(); }

  std::shared_ptr<engine::ResourceRequest<T>> resourceRequest;
  std::coroutine_handle<> Continuation;
};

}  // namespace content
