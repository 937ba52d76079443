#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace foundation {

// A multi-producer, single-consumer FIFO of actions. Any thread may Push; one thread drains.
// A post is one atomic exchange, so threads posting at once never wait on each other or on
// the consumer. Order is the order in which the exchanges happened, so each thread's own
// posts keep their order.
class ActionQueue {
 public:
  ActionQueue();
  ~ActionQueue();
  ActionQueue(const ActionQueue&) = delete;
  ActionQueue& operator=(const ActionQueue&) = delete;

  void Push(std::function<void()> action);
  bool Empty() const;

  // Runs, in order, the actions that were fully posted when the call began; posts that land
  // meanwhile wait for the next call. An action that throws has been taken off the queue: the
  // error reaches the caller and the actions after it stay queued.
  void RunPending();

  // Takes the actions that were fully posted when the call began off the queue without running
  // them; consumer thread only.
  void DropPending();

  // Counts the queued actions; consumer thread only.
  std::size_t Size() const;

  struct alignas(64) Node {  // one a cache line: neighbours belong to other threads
    std::function<void()> action;
    std::atomic<Node*> next{nullptr};
  };

 private:
  // On separate cache lines: producers hammer the tail, the consumer walks the head.
  alignas(64) Node* head_;  // the last node taken, its action already run
  alignas(64) std::atomic<Node*> tail_;
};

}  // namespace foundation
