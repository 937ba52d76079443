#pragma once

#include "engine/core/component.h"

namespace engine {

class GameObject;

// Switches for a whole subtree: with `blocksRaycasts` off no graphic below the object takes a
// pointer hit (the pointer reaches what lies beneath), with `interactable` off no control
// below it reacts. A group that is not live switches nothing.
class CanvasGroup : public Component {
 public:
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }

  // No live group on the object or up its parents turns hits (controls) off.
  static bool AllowsRaycast(const GameObject* object);
  static bool AllowsInteraction(const GameObject* object);

  void Fields(FieldVisitor& v) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool blocksRaycasts_ = true;
  bool interactable_ = true;
};

}  // namespace engine
