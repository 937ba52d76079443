/*
 * Runs the frame loop over one static World that owns the root objects and holds the hooks,
 * listeners and destroy queues. RunFrame calls the hooks phase by phase, updates the components
 * after the Input phase and carries out queued destroys just before Render. Components are listed
 * as raw pointers, each knowing its own index; leaving the list only nulls the slot, and a sweep
 * at the end of the frame closes the gaps. Quit merely sets a flag that RunFrame acts on last, and
 * Shutdown returns the World to a state where frames can run again.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <thread>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "engine/core/time.h"

namespace engine {
namespace {

struct Hook {
  Engine::HookId id;
  std::function<void()> fn;
};

struct World {
  std::vector<std::unique_ptr<GameObject>> sceneRoots;
  std::vector<std::unique_ptr<GameObject>> persistentRoots;
  // Every component in creation order; destroyed ones become null until the next sweep.
  std::vector<Component*> components;
  // Removal during a frame must not shift the list, because UpdateComponents walks it by index.
  bool componentsHaveHoles = false;
  std::vector<GameObject*> destroyObjects;
  std::vector<Component*> destroyComponents;
  std::map<FramePhase, std::vector<Hook>> hooks;
  std::vector<std::pair<Engine::HookId, std::function<void(GameObject*)>>> objectListeners;
  std::vector<std::pair<Engine::HookId, std::function<void(Component*)>>> componentListeners;
  // Hooks and both kinds of listener share this counter, so an id names one entry among them all.
  // Shutdown does not reset it, so an id kept from before cannot match a newer hook.
  Engine::HookId nextHook = 1;
  bool quitRequested = false;
  bool quit = false;
};

World& TheWorld() {
  static World world;
  return world;
}

}  // namespace

std::vector<std::unique_ptr<GameObject>>& Engine::MutableSceneRoots() { return TheWorld().sceneRoots; }
std::vector<std::unique_ptr<GameObject>>& Engine::MutablePersistentRoots() { return TheWorld().persistentRoots; }
const std::vector<std::unique_ptr<GameObject>>& Engine::sceneRoots() { return TheWorld().sceneRoots; }
const std::vector<std::unique_ptr<GameObject>>& Engine::persistentRoots() { return TheWorld().persistentRoots; }

void Engine::Register(Component* component) {
  auto& list = TheWorld().components;
  component->registryIndex_ = list.size();
  list.push_back(component);
}

void Engine::Unregister(Component* component) {
  auto& w = TheWorld();
  const std::size_t i = component->registryIndex_;
  // The index may be stale: a component that left the list early is not renumbered by the sweep.
  // If A leaves slot 0 of [A, B] and B moves there, A's destructor finds B in the slot and must
  // leave it alone.
  if (i < w.components.size() && w.components[i] == component) {
    w.components[i] = nullptr;
    w.componentsHaveHoles = true;
  }
}

void Engine::SweepComponents() {
  auto& list = TheWorld().components;
  std::erase(list, nullptr);
  // Unregister finds a component by its index, so the survivors are renumbered: in [A, null, C], C
  // goes from 2 to 1.
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->registryIndex_ = i;
  TheWorld().componentsHaveHoles = false;
}

void Engine::ScheduleDestroy(GameObject* object) { TheWorld().destroyObjects.push_back(object); }
void Engine::ScheduleDestroy(Component* component) { TheWorld().destroyComponents.push_back(component); }

Engine::HookId Engine::AddHook(FramePhase phase, std::function<void()> hook) {
  auto& w = TheWorld();
  HookId id = w.nextHook++;
  w.hooks[phase].push_back({id, std::move(hook)});
  return id;
}

void Engine::RemoveHook(HookId id) {
  for (auto& [phase, list] : TheWorld().hooks) {
    std::erase_if(list, [id](const Hook& h) { return h.id == id; });
  }
}

bool Engine::HasHook(HookId id) {
  for (auto& [phase, list] : TheWorld().hooks) {
    for (auto& h : list) {
      if (h.id == id) return true;
    }
  }
  return false;
}

Engine::HookId Engine::AddObjectDestroyedListener(std::function<void(GameObject*)> listener) {
  auto& w = TheWorld();
  HookId id = w.nextHook++;
  w.objectListeners.emplace_back(id, std::move(listener));
  return id;
}

Engine::HookId Engine::AddComponentDestroyedListener(std::function<void(Component*)> listener) {
  auto& w = TheWorld();
  HookId id = w.nextHook++;
  w.componentListeners.emplace_back(id, std::move(listener));
  return id;
}

void Engine::RemoveDestroyedListener(HookId id) {
  auto& w = TheWorld();
  std::erase_if(w.objectListeners, [id](auto& l) { return l.first == id; });
  std::erase_if(w.componentListeners, [id](auto& l) { return l.first == id; });
}

void Engine::NotifyObjectDestroyed(GameObject* object) {
  auto& listeners = TheWorld().objectListeners;
  for (std::size_t i = 0; i < listeners.size(); ++i) listeners[i].second(object);
}

void Engine::NotifyComponentDestroyed(Component* component) {
  auto& listeners = TheWorld().componentListeners;
  for (std::size_t i = 0; i < listeners.size(); ++i) listeners[i].second(component);
}

void Engine::RunHooks(FramePhase phase) {
  auto& w = TheWorld();
  auto it = w.hooks.find(phase);
  if (it == w.hooks.end()) return;
  auto snapshot = it->second;  // a hook may add or remove hooks
  // A hook added during the pass waits for the next one, and a hook removed during it still runs
  // this time. A std::exception from one hook is logged and the others go on.
  for (auto& hook : snapshot) {
    try {
      hook.fn();
    } catch (const std::exception& e) {
      Log::Error("frame hook failed: {}", e.what());
    }
  }
}

void Engine::UpdateComponents() {
  auto& w = TheWorld();
  const auto frame = Time::frameCount();
  // Components created during the pass wait for the next frame; the list may grow meanwhile.
  const std::size_t count = w.components.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = w.components[i];
    // With createdFrame_ at 7, a component is passed over in frame 7 and can run from frame 8.
    if (!c || !c->live_ || c->createdFrame_ >= frame) continue;
    try {
      c->RunStartAndUpdate();
    } catch (const std::exception& e) {
      Log::Error("{} update failed: {}", c->gameObject()->name(), e.what());
    }
    // Started and without an Update of its own: it leaves the list for good.
    if (!c->hasUpdate_ && c->started_ && w.components[i] == c) {
      w.components[i] = nullptr;
      w.componentsHaveHoles = true;
    }
  }
}

void Engine::RunDeferredDestroys() {
  auto& w = TheWorld();
  // OnDestroy may destroy more; go on until nothing is left.
  while (!w.destroyObjects.empty() || !w.destroyComponents.empty()) {
    // The queue is moved out so that destroys asked for by OnDestroy land in an empty one and are
    // handled on the next turn of the outer loop, without disturbing this iteration.
    auto components = std::move(w.destroyComponents);
    w.destroyComponents.clear();
    for (Component* c : components) {
      GameObject* owner = c->gameObject();
      if (!owner || owner->destroying_) continue;  // goes with its object
      auto& list = owner->components_;
      auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
      if (it == list.end()) continue;
      // The hooks and listeners run while the component still exists; erasing it afterwards leads
      // to its destructor, which clears its slot in the update list.
      c->RunOnDestroy();
      list.erase(it);
    }
    auto objects = std::move(w.destroyObjects);
    w.destroyObjects.clear();
    for (GameObject* object : objects) {
      // A parent destroyed in the same batch already took this one.
      bool ancestorMarked = false;
      for (GameObject* p = object->parent_; p; p = p->parent_) {
        if (std::find(objects.begin(), objects.end(), p) != objects.end()) ancestorMarked = true;
      }
      if (ancestorMarked) continue;
      object->RunOnDestroy();
      auto owned = object->Detach();
    }
  }
}

void Engine::DestroyAll() {
  auto& w = TheWorld();
  for (auto* roots : {&w.sceneRoots, &w.persistentRoots}) {
    for (auto& root : *roots) {
      root->MarkDestroying();
      root->RunOnDestroy();
    }
  }
  // The queued pointers refer to objects that are about to be freed.
  w.destroyObjects.clear();
  w.destroyComponents.clear();
  // OnDestroy may have created objects; they go with the rest.
  while (!w.sceneRoots.empty() || !w.persistentRoots.empty()) {
    // The roots move into locals, so destructors run at the end of each pass against empty root
    // lists, and any root added meanwhile is caught by the next pass.
    auto scene = std::move(w.sceneRoots);
    auto persistent = std::move(w.persistentRoots);
    w.sceneRoots.clear();
    w.persistentRoots.clear();
  }
  w.components.clear();
  w.componentsHaveHoles = false;
}

void Engine::DestroySceneRoots() {
  auto& w = TheWorld();
  for (auto& root : w.sceneRoots) {
    root->MarkDestroying();
    root->RunOnDestroy();
  }
  // The local keeps the objects alive until the function returns, because the filters below still
  // follow their pointers to find each one's root.
  auto scene = std::move(w.sceneRoots);
  w.sceneRoots.clear();
  // Destroys asked for inside the scene would point at freed objects.
  auto inScene = [&scene](GameObject* o) {
    GameObject* top = o->root();
    return std::any_of(scene.begin(), scene.end(), [top](auto& r) { return r.get() == top; });
  };
  std::erase_if(w.destroyObjects, inScene);
  std::erase_if(w.destroyComponents, [&](Component* c) { return !c->gameObject() || inScene(c->gameObject()); });
}

bool Engine::RunFrame() {
  auto& w = TheWorld();
  if (w.quit) return false;
  RunHooks(FramePhase::Input);
  Time::BeginFrame();
  UpdateComponents();
  RunHooks(FramePhase::Tweens);
  RunHooks(FramePhase::Particles);
  RunHooks(FramePhase::Routines);
  // Comes before Render so that objects destroyed in this frame are gone when it is drawn.
  RunDeferredDestroys();
  RunHooks(FramePhase::Render);
  RunHooks(FramePhase::EndOfFrame);
  RunHooks(FramePhase::AfterFrame);
  // Waits until the update pass and the hooks are over, as it changes the components' indices.
  if (w.componentsHaveHoles) SweepComponents();
  // Checked last, so the frame in which Quit is called still runs to its end, rendering included.
  // Later calls return false at once until Shutdown clears the flag.
  if (w.quitRequested) {
    DestroyAll();
    w.quit = true;
    return false;
  }
  return true;
}

int Engine::Run(std::int64_t maxFrames, int fps) {
  using Clock = std::chrono::steady_clock;
  // An fps of zero or less is taken as 1, which avoids a division by zero.
  const auto frameTime = std::chrono::duration<double>(1.0 / std::max(1, fps));
  auto next = Clock::now();
  for (std::int64_t frame = 1;; ++frame) {
    // Asked for before the frame runs: with maxFrames 3, the third frame runs in full and its
    // RunFrame returns false.
    if (maxFrames > 0 && frame == maxFrames) Quit();  // the last frame ends the run
    if (!RunFrame()) return 0;
    if (Time::fixedStep() <= 0) {
      // Counted from the previous target and not from now, so small oversleeps do not add up.
      next += std::chrono::duration_cast<Clock::duration>(frameTime);
      auto now = Clock::now();
      if (next > now) {
        std::this_thread::sleep_until(next);
      } else {
        // A late frame moves the schedule instead of causing a burst to catch up: with a target of
        // 17 ms and the clock at 40, the next frame is timed from 40.
        next = now;
      }
    }
  }
}

void Engine::Quit() { TheWorld().quitRequested = true; }
// True from the call to Quit on, while hasQuit turns true only after everything has been
// destroyed.
bool Engine::isQuitting() { return TheWorld().quitRequested; }
bool Engine::hasQuit() { return TheWorld().quit; }

void Engine::Shutdown() {
  auto& w = TheWorld();
  // Goes first, while the listeners are still installed, so the systems that hold pointers hear of
  // each destroyed object before their listeners are dropped.
  DestroyAll();
  w.hooks.clear();
  w.objectListeners.clear();
  w.componentListeners.clear();
  w.quitRequested = false;
  w.quit = false;
  Time::Reset();
  ResetRegistry::ResetAll();
}

}  // namespace engine
