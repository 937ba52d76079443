#pragma once

#include <algorithm>

#include "engine/core/component.h"

namespace engine {

class GameObject;

// Switches for a whole subtree. `alpha` scales the alpha of every graphic below the object (a
// page fading in; drawing only). With `blocksRaycasts` off no graphic below takes a pointer hit
// (the pointer reaches what lies beneath); with `interactable` off no control below reacts. A
// group that is not live switches nothing.
class CanvasGroup : public Component {
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }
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
  float alpha_ = 1;
  bool blocksRaycasts_ = true;
  bool interactable_ = true;
};

}  // namespace engine
