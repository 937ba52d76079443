/*
 * Gives a pooled object back to the pool found by name on waking, or destroys it when there is
 * none.
 */
#include "client/content/ko_auto_despawn.h"

#include "client/content/ko_pool_manager.h"
#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"

namespace content {

void KoAutoDespawn::Fields(engine::FieldVisitor& v) { v.Field("poolName", poolName); }

void KoAutoDespawn::Awake() {
  if (!poolName.empty()) pool = KoPoolManager::Instance()->GetPool(poolName);
}

void KoAutoDespawn::Dispose() {
  // With the pool cleared first, a Release that runs ReturnToPool destroys the object instead of
  // storing it.
  pool = nullptr;
  poolName.clear();
  Release();
}

void KoAutoDespawn::ReturnToPool() {
  engine::GameObject* object = gameObject();
  if (!object || object->isDestroying()) return;
  if (!pool) {
    // Without a pool nothing would ever take the object again.
    engine::GameObject::Destroy(object);
    return;
  }
  pool->Release(object);
}

}  // namespace content
