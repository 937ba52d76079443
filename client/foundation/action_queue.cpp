#include "client/foundation/action_queue.h"

namespace foundation {

ActionQueue::ActionQueue() : head_(new Node), tail_(head_) {}

ActionQueue::~ActionQueue() {
  while (Node* node = head_) {
    head_ = node->next.load(std::memory_order_relaxed);
    delete node;
  }
}

void ActionQueue::Push(std::function<void()> action) {
  auto* node = new Node;
  node->action = std::move(action);
  size_.fetch_add(1, std::memory_order_relaxed);
  Node* previous = tail_.exchange(node, std::memory_order_acq_rel);
  previous->next.store(node, std::memory_order_release);
}

bool ActionQueue::Empty() const { return head_->next.load(std::memory_order_acquire) == nullptr; }

void ActionQueue::RunPending() {
  Node* last = tail_.load(std::memory_order_acquire);
  while (head_ != last) {
    Node* next = head_->next.load(std::memory_order_acquire);
    if (!next) return;  // a post still linking itself in: it runs next time
    delete head_;
    head_ = next;
    size_.fetch_sub(1, std::memory_order_relaxed);
    auto action = std::move(next->action);
    next->action = nullptr;
    action();
  }
}

std::size_t ActionQueue::Size() const { return size_.load(std::memory_order_relaxed); }

}  // namespace foundation
