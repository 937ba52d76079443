#include "client/content/ko_pool_manager.h"

#include "client/content/ko_loader.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace content {

EffectPool* KoPoolManager::GetPool(const std::string& name) {
  auto it = pools.find(name);
  if (it != pools.end()) return it->second.get();
  EffectPool::Actions actions;
  actions.create = [this, name] { return CreatePooledItem(name); };
  actions.onTake = [](engine::GameObject* const& object) { object->SetActive(true); };
  actions.onReturn = [](engine::GameObject* const& object) { object->SetActive(false); };
  actions.onDestroy = [](engine::GameObject* const& object) { engine::GameObject::Destroy(object); };
  EffectPool::Options options;
  options.collectionCheck = collectionChecks;
  options.initialCapacity = 10;
  options.maxSize = maxPoolSize;
  auto pool = std::make_unique<EffectPool>(std::move(actions), options);
  EffectPool* raw = pool.get();
  pools.emplace(name, std::move(pool));
  return raw;
}

engine::GameObject* KoPoolManager::Get(const std::string& name) { return GetPool(name)->Get(); }

engine::GameObject* KoPoolManager::CreatePooledItem(const std::string& name) {
  engine::GameObject* copy = KoLoader::Instance()->Instantiate(name, nullptr, false, false);
  if (!copy) return nullptr;
  // Pools outlive scenes, so their objects must too: a scene load would otherwise destroy
  // objects that a pool still holds and hands out again.
  copy->DontDestroyOnLoad();
  if (auto* despawn = copy->GetComponent<KoAutoDespawn>()) {
    despawn->poolName = name;
    // Back to the pool that made it, whatever name the template carried.
    despawn->pool = GetPool(name);
  } else {
    engine::Log::Warning("KoAutoDespawn is NULL ->{}", name);
  }
  return copy;
}

void KoPoolManager::OnDestroy() {
  MonoSingleton::OnDestroy();
  // The pooled objects go with the engine's teardown; the pools only forget them.
  pools.clear();
}

}  // namespace content
