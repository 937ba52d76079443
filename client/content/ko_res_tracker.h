#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace content {

// Rides on every instance the bundle manager makes and reports, when the instance is
// destroyed, the key it was made under and the bundles it holds (its own and the
// dependencies), so those are released.
class KoResTracker : public engine::Component {
 public:
  using DelegateDestroyed = std::function<void(const std::string& key, const std::vector<std::string>& bundles)>;

  std::string Key;
  std::vector<std::string> bundles;
  std::vector<DelegateDestroyed> OnDestroyed;

 protected:
  void OnDestroy() override {
    auto listeners = std::move(OnDestroyed);
    OnDestroyed.clear();
    for (auto& listener : listeners) listener(Key, bundles);
  }
};

}  // namespace content
