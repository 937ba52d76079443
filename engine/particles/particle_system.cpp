/*
 * Simulates and draws burst emitters through one shared registry of live systems. Play creates the
 * particles and joins the registry; the frame hook then calls StepAll, which ages, moves and
 * removes particles and runs a system's stop action once emission and particles are both over.
 * Drawing comes in separately through the registered world drawer, which turns each particle into
 * a screen-space quad. Disabling a component takes it out of the registry and drops its particles.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/hook/installed_hook.h"
#include "engine/particles/particle_stop_listener.h"
#include "engine/render/draw_list.h"
#include "engine/render/graphics.h"
#include "engine/resources/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_camera.h"
#include "engine/view/component_registry.h"

namespace engine {
namespace {

struct Registry {
  Registry() {
    Graphics::AddWorldDrawer(
        [](DrawList& list, bool behindCanvas) { ParticleSystem::PopulateAll(list, behindCanvas); });
  }
  // Live systems; a system leaving during a step leaves a hole swept afterwards.
  std::vector<ParticleSystem*> systems;
  // While true, Leave blanks an entry instead of erasing it, so the indices StepAll is walking
  // stay valid.
  bool stepping = false;
  std::mt19937_64 random{0x5eed'f1e5};
  InstalledHook hook{FramePhase::Particles, [] { ParticleSystem::StepAll(Time::deltaTime()); },
                     [] { TheRegistry().systems.clear(); }};
  static Registry& TheRegistry();
};

// Never freed: the frame loop's hook list may outlive any static here.
Registry& Registry::TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

Registry& TheRegistry() { return Registry::TheRegistry(); }

void Join(ParticleSystem* system) {
  auto& r = TheRegistry();
  r.hook.Ensure();
  // A replay finds the system already listed and keeps its place; a second entry would step it
  // twice a frame.
  if (std::find(r.systems.begin(), r.systems.end(), system) == r.systems.end()) r.systems.push_back(system);
}

void Leave(ParticleSystem* system) {
  auto& r = TheRegistry();
  auto it = std::find(r.systems.begin(), r.systems.end(), system);
  if (it == r.systems.end()) return;
  if (r.stepping) {
    *it = nullptr;
  } else {
    r.systems.erase(it);
  }
}

// Effect templates carry emitters by this name.
[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<ParticleSystem>("ParticleSystem"), true);

// Keeps the top 24 bits of the draw and divides by 2^24. A float holds each such value exactly, so
// the result lies in [0, 1) and never rounds up to 1.
float Unit(std::mt19937_64& random) { return static_cast<float>(random() >> 40) * (1.0f / 16777216.0f); }

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void ParticleSystem::Play() {
  particles_.clear();
  time_ = 0;
  emitting_ = true;
  stopHandled_ = false;
  playFrame_ = Time::frameCount();
  auto& random = TheRegistry().random;
  // A negative burst count is treated as zero, which also keeps the cast for reserve from wrapping
  // to a huge size.
  const int count = std::max(0, burstCount);
  particles_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const float angle = Unit(random) * 2 * std::numbers::pi_v<float>;
    particles_.push_back({{0, 0, 0}, {std::cos(angle) * speed, std::sin(angle) * speed, 0}, 0});
  }
  // A burst played while inactive is kept but not stepped; OnEnable later replays it or joins it
  // to the registry.
  if (isActiveAndEnabled()) Join(this);
}

void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) {
    particles_.clear();
    // The system counts as stopped from here on, so without this mark the next Step would run the
    // stop action.
    stopHandled_ = true;
  }
}

// Leaves emission and the stop mark as they are, so the stop action can still run once the
// duration is over.
void ParticleSystem::Clear() { particles_.clear(); }

Color ParticleSystem::ColorOf(const Particle& p) const {
  // A lifetime of zero or less would make the division meaningless; such particles show the end
  // colour.
  const float t = lifetime > 0 ? std::clamp(p.age / lifetime, 0.0f, 1.0f) : 1.0f;
  return Mix(startColor, endColor, t);
}

void ParticleSystem::Step(float dt) {
  // A burst made during this frame starts moving in the next, like a tween.
  if (playFrame_ < Time::frameCount()) {
    time_ += dt;
    for (auto& p : particles_) {
      p.age += dt;
      p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [this](const Particle& p) { return p.age >= lifetime; });
  }
  if (time_ >= duration) emitting_ = false;
  if (!stopHandled_ && isStopped()) {
    // Marked before the action runs: a listener may call Play, which resets the mark for the new
    // burst, and setting it afterwards would swallow that burst's own stop.
    stopHandled_ = true;
    RunStopAction();
  }
}

void ParticleSystem::RunStopAction() {
  GameObject* owner = gameObject();
  switch (stopAction) {
    case StopAction::None:
      break;
    case StopAction::Disable:
      owner->SetActive(false);
      break;
    case StopAction::Destroy:
      GameObject::Destroy(owner);
      break;
    case StopAction::Notify:
      // A listener may deactivate or rebuild the object (a pool taking it back): a snapshot.
      std::vector<ParticleStopListener*> listeners;
      for (const auto& c : owner->components()) {
        if (auto* l = dynamic_cast<ParticleStopListener*>(c.get()); l && c->isActiveAndEnabled())
          listeners.push_back(l);
      }
      for (auto* l : listeners) {
        // Caught per listener, so one that throws a std::exception does not keep the others from
        // being told.
        try {
          l->OnParticleSystemStopped();
        } catch (const std::exception& e) {
          Log::Error("{} particle stop failed: {}", owner->name(), e.what());
        }
      }
      break;
  }
}

void ParticleSystem::StepAll(float deltaTime) {
  auto& r = TheRegistry();
  r.stepping = true;
  // The count is taken up front, so a system that joins during the pass is first stepped in the
  // next one; the second bound covers a list that shrinks meanwhile.
  const std::size_t count = r.systems.size();
  for (std::size_t i = 0; i < count && i < r.systems.size(); ++i) {
    if (ParticleSystem* s = r.systems[i]) s->Step(deltaTime);
  }
  r.stepping = false;
  std::erase(r.systems, nullptr);
}

std::vector<ParticleSystem*> ParticleSystem::All() {
  std::vector<ParticleSystem*> out;
  for (auto* s : TheRegistry().systems) {
    // Holes exist while a step is running, and callers must not see them.
    if (s) out.push_back(s);
  }
  return out;
}

void ParticleSystem::Populate(DrawList& list) const {
  if (particles_.empty()) return;
  const auto& t = gameObject()->transform();
  // Pixels per local unit. The x scale is negative for a mirrored object, hence the abs; with
  // scale 1, 100 canvas units per world unit and a UI factor of 1, size 0.2 gives a half width of
  // 10 pixels.
  const float pixels = std::abs(t.lossyScale().x) * Canvas::kUnitsPerWorldUnit * UICamera::scaleFactor();
  const float half = size * pixels / 2;
  Rect uv = sprite ? sprite->uv() : Rect{0, 0, 1, 1};
  const Texture* texture = sprite ? sprite->texture().get() : nullptr;
  for (const auto& p : particles_) {
    Vector3 s = UICamera::WorldToScreenPoint(t.TransformPoint(p.position));
    DrawQuad quad;
    // Corners are offset in screen space, so rotating the object moves the particles but never
    // tilts their quads.
    quad.corners = {Vector2{s.x - half, s.y - half}, Vector2{s.x - half, s.y + half}, Vector2{s.x + half, s.y + half},
                    Vector2{s.x + half, s.y - half}};
    quad.texture = texture;
    quad.uv = uv;
    quad.color = ColorOf(p);
    list.commands.emplace_back(quad);
  }
}

void ParticleSystem::PopulateAll(DrawList& list, bool behindCanvas) {
  for (auto* s : All()) {
    // A larger z is farther away. A system exactly on the canvas plane counts as in front, so each
    // one belongs to just one of the two passes.
    const bool behind = s->gameObject()->transform().position().z > Canvas::kPlaneZ;
    if (behind == behindCanvas && s->gameObject()->activeInHierarchy()) s->Populate(list);
  }
}

void ParticleSystem::Seed(std::uint64_t seed) { TheRegistry().random.seed(seed); }

void ParticleSystem::OnEnable() {
  if (playOnEnable) {
    Play();
  } else if (isPlaying()) {
    Join(this);
  }
}

// Ends the play without a stop action. This also happens inside a step, when a stop action or
// listener deactivates the object; Leave then only blanks the entry.
void ParticleSystem::OnDisable() {
  Leave(this);
  particles_.clear();
  emitting_ = false;
  stopHandled_ = true;
}

void ParticleSystem::Fields(FieldVisitor& v) {
  // These names are the keys used in effect templates, so renaming one breaks the templates that
  // set it. Particles and play state are not listed.
  v.Field("duration", duration);
  v.Field("burstCount", burstCount);
  v.Field("lifetime", lifetime);
  v.Field("speed", speed);
  v.Field("size", size);
  v.Field("startColor", startColor);
  v.Field("endColor", endColor);
  v.Field("sprite", sprite);
  v.Field("stopAction", stopAction);
  v.Field("playOnEnable", playOnEnable);
}

}  // namespace engine
