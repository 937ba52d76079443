#include "client/content/effect_auto_dispose.h"

#include "engine/core/game_object.h"
#include "engine/particles/particle_system.h"

namespace content {

void EffectAutoDispose::Awake() {
  KoAutoDespawn::Awake();
  system = gameObject()->GetComponent<engine::ParticleSystem>();
  // Set at once as well as at Start: a burst shorter than a frame must still come back.
  if (system) system->stopAction = engine::ParticleSystem::StopAction::Notify;
}

void EffectAutoDispose::Start() {
  system = gameObject()->GetComponent<engine::ParticleSystem>();
  if (system) system->stopAction = engine::ParticleSystem::StopAction::Notify;
}

}  // namespace content
