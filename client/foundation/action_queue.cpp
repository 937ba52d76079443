#include "client/foundation/action_queue.h"

#include <vector>

namespace foundation {
namespace {

using Node = ActionQueue::Node;

// Nodes are recycled instead of freed: the consumer gathers used nodes into batches and
// hands each batch to a shared stack; a producer that runs dry takes the whole stack at once.
// Allocation then stays on the producing thread's cache and no post pays for a cross-thread
// free. Taking everything with one exchange leaves no room for the ABA problem.
constexpr std::size_t kBatchSize = 256;

struct Batch {
  Node* first = nullptr;
  Batch* below = nullptr;
  std::vector<Node*> nodes;
};

class NodePool {
 public:
  static NodePool& Instance() {
    static NodePool pool;
    return pool;
  }

  void Give(std::vector<Node*> nodes) {
    auto* batch = new Batch{nullptr, nullptr, std::move(nodes)};
    batch->below = batches_.load(std::memory_order_relaxed);
    while (!batches_.compare_exchange_weak(batch->below, batch, std::memory_order_release, std::memory_order_relaxed)) {
    }
  }

  Batch* TakeAll() { return batches_.exchange(nullptr, std::memory_order_acquire); }

  // At exit, what no producer took back is freed.
  ~NodePool() {
    for (Batch* batch = TakeAll(); batch;) {
      for (Node* node : batch->nodes) delete node;
      Batch* below = batch->below;
      delete batch;
      batch = below;
    }
  }

 private:
  std::atomic<Batch*> batches_{nullptr};
};

// Each producing thread keeps the nodes it took from the pool; they die with the thread.
struct ProducerCache {
  std::vector<Node*> nodes;
  ~ProducerCache() {
    for (Node* node : nodes) delete node;
  }

  Node* Take() {
    if (nodes.empty()) Refill();
    if (nodes.empty()) return new Node;
    Node* node = nodes.back();
    nodes.pop_back();
    node->next.store(nullptr, std::memory_order_relaxed);
    return node;
  }

  void Refill() {
    for (Batch* batch = NodePool::Instance().TakeAll(); batch;) {
      nodes.insert(nodes.end(), batch->nodes.begin(), batch->nodes.end());
      Batch* below = batch->below;
      delete batch;
      batch = below;
    }
  }
};

thread_local ProducerCache producerCache;

// Used nodes waiting to form a batch; only the consumer thread touches it.
struct UsedNodes {
  std::vector<Node*> nodes;
  ~UsedNodes() {
    for (Node* node : nodes) delete node;
  }
};

thread_local UsedNodes usedNodes;

void Recycle(Node* node) {
  usedNodes.nodes.push_back(node);
  if (usedNodes.nodes.size() >= kBatchSize) {
    NodePool::Instance().Give(std::move(usedNodes.nodes));
    usedNodes.nodes = {};
    usedNodes.nodes.reserve(kBatchSize);
  }
}

}  // namespace

ActionQueue::ActionQueue() : head_(new Node), tail_(head_) {}

ActionQueue::~ActionQueue() {
  while (Node* node = head_) {
    head_ = node->next.load(std::memory_order_relaxed);
    delete node;
  }
}

void ActionQueue::Push(std::function<void()> action) {
  Node* node = producerCache.Take();
  node->action = std::move(action);
  Node* previous = tail_.exchange(node, std::memory_order_acq_rel);
  previous->next.store(node, std::memory_order_release);
}

bool ActionQueue::Empty() const { return head_->next.load(std::memory_order_acquire) == nullptr; }

void ActionQueue::RunPending() {
  Node* last = tail_.load(std::memory_order_acquire);
  while (head_ != last) {
    Node* next = head_->next.load(std::memory_order_acquire);
    if (!next) return;  // a post still linking itself in: it runs next time
    Recycle(head_);
    head_ = next;
    auto action = std::move(next->action);
    next->action = nullptr;
    action();
  }
}

void ActionQueue::DropPending() {
  Node* last = tail_.load(std::memory_order_acquire);
  while (head_ != last) {
    Node* next = head_->next.load(std::memory_order_acquire);
    if (!next) return;
    Recycle(head_);
    head_ = next;
    next->action = nullptr;
  }
}

std::size_t ActionQueue::Size() const {
  std::size_t count = 0;
  for (Node* node = head_->next.load(std::memory_order_acquire); node;
       node = node->next.load(std::memory_order_acquire)) {
    ++count;
  }
  return count;
}

}  // namespace foundation
