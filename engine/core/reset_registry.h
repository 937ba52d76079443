#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Static state that belongs to one run: handler tables, id counters, registered providers,
// installed services. Each holder joins once; Engine::Shutdown resets them all, in joining
// order, after every object is gone, so the next run or test case starts from nothing.
class ResetRegistry {
 public:
  static void Join(std::string name, std::function<void()> reset);
  static void ResetAll();
  // The holders that joined, in joining order.
  static std::vector<std::string> Names();
};

// Joins at static initialisation, beside the state it resets:
//   const engine::ResetOnShutdown resetHandlers{"net.NetworkBridge", [] { Handlers().clear(); }};
struct ResetOnShutdown {
  ResetOnShutdown(std::string name, std::function<void()> reset) {
    ResetRegistry::Join(std::move(name), std::move(reset));
  }
};

}  // namespace engine
