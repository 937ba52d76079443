#pragma once

#include "client/content/ko_auto_despawn.h"
#include "engine/particles/particle_stop_listener.h"

namespace engine {
class ParticleSystem;
}

namespace content {

// The despawner of particle effects: when the object's particle system has stopped, the
// object goes back to its pool.
class EffectAutoDispose : public KoAutoDespawn, public engine::ParticleStopListener {
 public:
  engine::ParticleSystem* system = nullptr;

  void Release() override { ReturnToPool(); }
  void OnParticleSystemStopped() override { Release(); }

 protected:
  void Awake() override;
  void Start() override;
};

}  // namespace content
