#pragma once

#include <map>
#include <memory>
#include <string>

#include "client/content/ko_auto_despawn.h"
#include "client/foundation/mono_singleton.h"

namespace content {

// One pool of effect objects per template path, for the whole run. Taken objects are active;
// returned ones wait inactive, at most `maxPoolSize` a pool (the rest are destroyed).
// Main thread only.
class KoPoolManager : public foundation::MonoSingleton<KoPoolManager> {
 public:
  static constexpr const char* kTypeName = "KoPoolManager";

  bool collectionChecks = true;
  int maxPoolSize = 10;

  // The pool of `name`, made on first use.
  EffectPool* GetPool(const std::string& name);
  // An active object from the pool of `name`; none when the template does not exist.
  engine::GameObject* Get(const std::string& name);

 protected:
  void OnDestroy() override;

 private:
  engine::GameObject* CreatePooledItem(const std::string& name);

  std::map<std::string, std::unique_ptr<EffectPool>> pools;
};

}  // namespace content
