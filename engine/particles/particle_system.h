#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"

namespace engine {

struct DrawList;
class Sprite;

// A small emitter: every play bursts `burstCount` particles from the object's position in
// random directions of the x-y plane at `speed`, each living `lifetime` seconds, of `size`,
// coloured from `startColor` to `endColor` over its life. It plays again at every activation
// (pooled effects replay) and runs on the scaled clock, in the frame's particle step. It has
// stopped once `duration` is over and its last particle has died; then, once per play, its
// stop action runs. Positions, speed and size are in the object's local units.
class ParticleSystem : public Component {
 public:
  enum class StopAction { None = 0, Disable = 1, Destroy = 2, Notify = 3 };

  struct Particle {
    Vector3 position;  // local
    Vector3 velocity;
    float age = 0;
  };

  float duration = 1;
  int burstCount = 10;
  float lifetime = 1;
  float speed = 1;
  float size = 0.2f;
  Color startColor = Color::white();
  Color endColor = Color::white().WithAlpha(0);
  std::shared_ptr<Sprite> sprite;
  StopAction stopAction = StopAction::None;
  bool playOnEnable = true;

  // Starts again from the beginning: the old particles go, a new burst comes.
  void Play();
  // Ends emission; with `clear` the particles go too (no stop action then).
  void Stop(bool clear = false);
  void Clear();

  // From Play until it has stopped.
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  bool isStopped() const { return !isPlaying(); }
  float time() const { return time_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  Color ColorOf(const Particle& p) const;

  // Quads of the live particles in window pixels, through the UI camera.
  void Populate(DrawList& list) const;
  // Every live system, in the order they started playing; for the renderer's world pass.
  static std::vector<ParticleSystem*> All();
  static void PopulateAll(DrawList& list);

  // One step of every live system; the frame loop calls it with the scaled delta.
  static void StepAll(float deltaTime);
  // The generator behind burst directions; reseed it for repeatable bursts.
  static void Seed(std::uint64_t seed);

  void Fields(FieldVisitor& v) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Step(float dt);
  void RunStopAction();

  std::vector<Particle> particles_;
  float time_ = 0;
  std::int64_t playFrame_ = 0;
  bool emitting_ = false;
  bool stopHandled_ = true;
};

}  // namespace engine
