#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
class GameObject;

// Where a subsystem's per-frame work goes in the frame. The frame runs: Input, the clocks,
// the Update of every live component in creation order, Tweens, Particles, Routines, the
// deferred destroys, Render, EndOfFrame; a quit asked for during the frame ends it.
enum class FramePhase { Input, Tweens, Particles, Routines, Render, EndOfFrame, AfterFrame };

// The frame loop and the owner of every scene object. Main thread only.
class Engine {
 public:
  using HookId = std::int64_t;

  // Runs one frame; false once the engine has quit (every object destroyed).
  static bool RunFrame();
  // Runs frames until quit or `maxFrames` (0: no limit); at most `fps` frames per second on
  // the steady clock, as fast as possible in fixed-step mode. Returns the exit status.
  static int Run(std::int64_t maxFrames = 0, int fps = 60);

  // Quit takes effect at the end of the frame: every object, persistent ones included, is
  // destroyed (so managers close what they hold), then RunFrame returns false.
  static void Quit();
  static bool isQuitting();
  static bool hasQuit();

  static HookId AddHook(FramePhase phase, std::function<void()> hook);
  static void RemoveHook(HookId id);
  // Whether a hook is still installed (Shutdown drops them all).
  static bool HasHook(HookId id);

  // Told about every object and component as it is destroyed (after its OnDestroy, before its
  // memory goes), so systems that hold pointers to them (tweens, routines, pointer input)
  // can let go. Children are told before their parents.
  static HookId AddObjectDestroyedListener(std::function<void(GameObject*)> listener);
  static HookId AddComponentDestroyedListener(std::function<void(Component*)> listener);
  static void RemoveDestroyedListener(HookId id);

  // Roots of the current scene and of the persistent root, in creation order.
  static const std::vector<std::unique_ptr<GameObject>>& sceneRoots();
  static const std::vector<std::unique_ptr<GameObject>>& persistentRoots();
  // Destroys every root of the current scene at once (scene loads); persistent ones stay.
  static void DestroySceneRoots();

  // Destroys everything at once, resets the clocks and then every holder of static state that
  // joined the ResetRegistry: a clean engine for the next test or run.
  static void Shutdown();

 private:
  friend class Component;
  friend class GameObject;

  static std::vector<std::unique_ptr<GameObject>>& MutableSceneRoots();
  static std::vector<std::unique_ptr<GameObject>>& MutablePersistentRoots();
  static void Register(Component* component);
  static void Unregister(Component* component);
  static void ScheduleDestroy(GameObject* object);
  static void ScheduleDestroy(Component* component);
  static void RunDeferredDestroys();
  static void UpdateComponents();
  static void SweepComponents();
  static void RunHooks(FramePhase phase);
  static void NotifyObjectDestroyed(GameObject* object);
  static void NotifyComponentDestroyed(Component* component);
  static void DestroyAll();
};

}  // namespace engine
