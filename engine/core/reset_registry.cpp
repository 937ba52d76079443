/*
 * Keeps one process-wide list of named reset callbacks, which static initialisers fill and
 * ResetAll runs in order. Entries stay in the list, so each later call runs them again.
 */
#include "engine/core/reset_registry.h"

#include <exception>
#include <mutex>
#include <utility>

#include "engine/core/log.h"

namespace engine {
namespace {

struct Entry {
  std::string name;
  std::function<void()> reset;
};

// Joins happen during static initialisation, before main, in any order of the files.
struct Registry {
  std::mutex lock;
  std::vector<Entry> entries;
};

Registry& TheRegistry() {
  // Built on first use, so it exists for whichever initialiser joins first, and never deleted.
  static auto* registry = new Registry;
  return *registry;
}

}  // namespace

void ResetRegistry::Join(std::string name, std::function<void()> reset) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.lock);
  r.entries.push_back({std::move(name), std::move(reset)});
}

void ResetRegistry::ResetAll() {
  auto& r = TheRegistry();
  std::vector<Entry> entries;
  {
    // Only the copy is made under the lock; a callback may thus call Join or Names without
    // deadlocking.
    std::lock_guard lock(r.lock);
    entries = r.entries;
  }
  for (const auto& entry : entries) {
    try {
      entry.reset();
    } catch (const std::exception& e) {
      Log::Error("reset of {} failed: {}", entry.name, e.what());
    }
  }
}

std::vector<std::string> ResetRegistry::Names() {
  auto& r = TheRegistry();
  std::lock_guard lock(r.lock);
  std::vector<std::string> names;
  for (const auto& entry : r.entries) names.push_back(entry.name);
  return names;
}

}  // namespace engine
