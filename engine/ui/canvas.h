#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector2.h"
#include "engine/ui/graphic.h"

namespace engine {

struct DrawList;
class Graphic;
class GameObject;

// The root of a UI tree. Its rectangle covers the window: the 1920 x 1080 reference size with
// one side grown to the window's shape (size()); world space is canvas units / 100 centred on
// it, with the canvas plane at world z = 100. UI under a canvas draws in hierarchy order (later
// siblings on top) whatever its z; canvases with a higher sorting order draw later.
class Canvas : public Component {
 public:
  static constexpr Vector2 kReferenceSize{1920, 1080};
  static constexpr float kUnitsPerWorldUnit = 100;
  static constexpr float kPlaneZ = 100;

  // The canvas for the window's shape: a wider window than 16:9 keeps the height 1080 and widens
  // the canvas, a narrower one keeps the width 1920 and heightens it, so the whole reference
  // layout stays visible and the canvas reaches every edge.
  static Vector2 size();

  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order);

  // Enabled canvases, back to front, each fitted to the window as it is now.
  static std::vector<Canvas*> All();
  // The nearest canvas at or above `object`; null when it is not UI.
  static Canvas* Of(const GameObject* object);

  // Appends this canvas's graphics, back to front.
  void Populate(DrawList& list) const;
  // The topmost live graphic for which `accept` is true (a hit test), or null. Graphics
  // clipped away by a mask at that point are skipped.
  Graphic* FindFrontToBack(Vector2 screen, const std::function<bool(Graphic&)>& accept) const;

  void Fields(FieldVisitor& v) override;
  void OnFieldsRead() override { Place(); }

 protected:
  // The first canvas starts the layout and drawing pass of the frame.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The live graphics in draw order and the masks above them, kept until the hierarchy changes.
  struct CachedMask {
    const GameObject* object;
    int parent;
  };
  struct CachedGroup {
    const class CanvasGroup* group;
    int parent;
  };
  struct CachedGraphic {
    Graphic* graphic;
    int mask;
    int group;
  };
  void Refresh() const;
  void CollectFrom(const GameObject& object, int mask, int group, bool top) const;
  std::vector<DrawContext> MaskContexts() const;
  std::vector<float> GroupAlphas() const;

  void Place();
  int sortingOrder_ = 0;
  Vector2 placedSize_;
  long enableSerial_ = 0;
  mutable std::uint64_t cachedVersion_ = 0;
  mutable std::vector<CachedMask> masks_;
  mutable std::vector<CachedGroup> groups_;
  mutable std::vector<CachedGraphic> graphics_;
};

}  // namespace engine
