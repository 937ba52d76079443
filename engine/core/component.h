#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class FieldVisitor;
class GameObject;

// Base of everything that lives on a GameObject. The engine calls the hooks on the main
// thread: Awake and OnEnable when the component becomes live, Start once before its first
// Update (in the frame after its creation), Update every frame while active and enabled,
// OnDisable when it stops being live, OnDestroy when it goes.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  GameObject* gameObject() const { return gameObject_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Active in the hierarchy and enabled: OnEnable has run and OnDisable has not.
  bool isActiveAndEnabled() const { return live_; }
  // Destroyed (its OnDestroy ran); the memory goes at the end of the frame.
  bool isDestroyed() const { return destroyed_; }

  // Lists the fields that views carry and copies clone (see FieldVisitor). After a visit that
  // read them, OnFieldsRead lets the component bring derived state in line.
  virtual void Fields(FieldVisitor&) {}
  virtual void OnFieldsRead() {}

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // A type that does not override Update is skipped by the frame loop after its first call.
  virtual void Update() { hasUpdate_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Engine;

  // Brings Awake/OnEnable/OnDisable in line with the object's state.
  void Refresh();
  void RunStartAndUpdate();
  void RunOnDestroy();

  GameObject* gameObject_ = nullptr;
  std::int64_t createdFrame_ = 0;
  std::size_t registryIndex_ = 0;  // where the engine's update list holds it
  bool hasUpdate_ = true;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;
  bool started_ = false;
  bool destroyed_ = false;
};

}  // namespace engine
