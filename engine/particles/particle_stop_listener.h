#pragma once

namespace engine {

// A component that wants to hear when the particle system on its object has stopped (the
// system's stop action must be Notify).
class ParticleStopListener {
 public:
  virtual void OnParticleSystemStopped() = 0;

 protected:
  ~ParticleStopListener() = default;
};

}  // namespace engine
