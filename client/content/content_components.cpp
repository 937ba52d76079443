/*
 * Ties the names that view files use to the component types, so it has to run before such a file
 * is loaded.
 */
#include "client/content/content_components.h"

#include "client/content/effect_auto_dispose.h"
#include "client/content/ko_asset_updator.h"
#include "client/content/update_res.h"
#include "engine/particles/particle_system.h"
#include "engine/view/component_registry.h"

namespace content {

void RegisterContentComponents() {
  engine::ComponentRegistry::Register<EffectAutoDispose>("EffectAutoDispose");
  engine::ComponentRegistry::Register<KoAssetUpdator>("KoAssetUpdator");
  engine::ComponentRegistry::Register<UpdateRes>("UpdateRes");
  // Registered only when the name is still free, which leaves an existing registration in place.
  if (!engine::ComponentRegistry::Has("ParticleSystem")) {
    engine::ComponentRegistry::Register<engine::ParticleSystem>("ParticleSystem");
  }
}

}  // namespace content
