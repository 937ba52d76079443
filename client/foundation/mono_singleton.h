#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace foundation {

// Base of the long-lived managers: one instance per type, created on first use on a scene
// object named "(singleton)" + T::kTypeName that survives scene loads. C++ type names are
// mangled, so each manager gives its plain name as `static constexpr const char* kTypeName`.
//
// The component's creation hooks (Awake, OnEnable) run while it is being added, before the
// instance is stored: a manager must not read its own Instance from them.
template <typename T>
class MonoSingleton : public engine::Component {
 public:
  static T* Instance() {
    if (T* existing = instance_.load(std::memory_order_acquire)) return existing;
    std::lock_guard lock(lock_);
    if (!instance_.load(std::memory_order_relaxed)) {
      auto* object = engine::GameObject::Create(std::string("(singleton)") + T::kTypeName);
      T* created = object->template AddComponent<T>();
      instance_.store(created, std::memory_order_release);
      object->DontDestroyOnLoad();
    }
    return instance_.load(std::memory_order_relaxed);
  }

  static bool HasInstance() { return instance_.load(std::memory_order_acquire) != nullptr; }

  // Start-up work, called by the boot in its fixed order; forcing creation is enough for some.
  virtual void Init() {}

 protected:
  // The destruction hook: overrides call this first, then close what they hold.
  void OnDestroy() override {
    T* self = static_cast<T*>(this);
    instance_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  }

 private:
  static inline std::atomic<T*> instance_{nullptr};
  static inline std::mutex lock_;
};

}  // namespace foundation
