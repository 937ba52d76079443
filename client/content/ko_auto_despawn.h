#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/pool/object_pool.h"

namespace content {

using EffectPool = engine::ObjectPool<engine::GameObject*>;

// Sits on a pooled template and gives its object back to the pool named `poolName`. The pool
// is looked up when the component wakes, from the name the template carries.
class KoAutoDespawn : public engine::Component {
 public:
  std::string poolName;
  EffectPool* pool = nullptr;

  // Gives the object back: inactive in its pool, or destroyed when it has no pool.
  virtual void Release() = 0;
  // Leaves the pool for good: the object is destroyed instead of kept.
  virtual void Dispose();

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void Awake() override;
  // Shared body of Release for the derived despawners.
  void ReturnToPool();
};

}  // namespace content
