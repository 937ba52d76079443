#include "client/content/content_components.h"

#include "client/content/effect_auto_dispose.h"
#include "engine/particles/particle_system.h"
#include "engine/view/component_registry.h"

namespace content {

void RegisterContentComponents() {
  engine::ComponentRegistry::Register<EffectAutoDispose>("EffectAutoDispose");
  if (!engine::ComponentRegistry::Has("ParticleSystem")) {
    engine::ComponentRegistry::Register<engine::ParticleSystem>("ParticleSystem");
  }
}

}  // namespace content
