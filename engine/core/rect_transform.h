#pragma once

#include <array>
#include <cstdint>

#include "engine/math/matrix4x4.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

class GameObject;

// The placement of every object. Inside a parent's rectangle: the anchors pick a point (or a
// stretched area) of the parent's rectangle in 0..1 units, the anchored position places the
// pivot relative to that point, the size delta adds to the stretched area. Units are canvas
// units below a canvas. An object without a parent measures against an empty rectangle at the
// origin, so its anchored position is its plain position (effects, audio children).
class RectTransform {
 public:
  enum class Axis { Horizontal, Vertical };

  explicit RectTransform(GameObject* owner) : owner_(owner) {}
  RectTransform(const RectTransform&) = delete;
  RectTransform& operator=(const RectTransform&) = delete;

  GameObject* gameObject() const { return owner_; }
  RectTransform* parent() const;

  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchoredPosition() const { return anchoredPosition_.xy(); }
  Vector3 anchoredPosition3D() const { return anchoredPosition_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localEuler_; }
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;

  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetPivot(Vector2 v);
  // Keeps z.
  void SetAnchoredPosition(Vector2 v);
  void SetAnchoredPosition3D(Vector3 v);
  void SetSizeDelta(Vector2 v);
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  void SetLocalScale(Vector3 v);
  void SetLocalEulerAngles(Vector3 degrees);
  // The size along one axis, whatever the anchors stretch.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in local units, relative to the pivot.
  Rect rect() const;
  // The pivot's position in the parent's local space.
  Vector3 localPosition() const;
  void SetLocalPosition(Vector3 p);

  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
  Vector3 position() const { return localToWorldMatrix().translation(); }
  void SetPosition(Vector3 world);
  Vector3 lossyScale() const { return localToWorldMatrix().lossyScale(); }
  // Sum of the z rotations up the parent chain (the screen-plane angle), in degrees.
  float worldRotationZ() const;
  Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint(local); }
  Vector3 InverseTransformPoint(Vector3 world) const;
  // The rectangle's corners in world space: 0 bottom left, 1 top left, 2 top right, 3 bottom right.
  std::array<Vector3, 4> GetWorldCorners() const;

  // Moves the object under `parent` (null: a root of its scene) as its last child. With
  // `worldPositionStays` the world position, rotation and scale are kept, otherwise the local
  // placement (anchors, pivot, anchored position, size, rotation and scale) is.
  void SetParent(RectTransform* parent, bool worldPositionStays = true);

  // A canvas fixes its own world placement and size, whatever its parent.
  void SetRootPlacement(const Matrix4x4& world, Vector2 size);
  void ClearRootPlacement();
  bool hasRootPlacement() const { return hasRootPlacement_; }

  // Copies every placement field (not the parent) from another transform.
  void CopyFrom(const RectTransform& other);

  // Grows on every change of any placement or of the hierarchy; caches compare against it.
  static std::uint64_t version();
  static void Touch();

 private:
  void Refresh() const;
  Rect ParentRect() const;

  GameObject* owner_;
  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector3 anchoredPosition_{};
  Vector2 sizeDelta_{100, 100};
  Vector3 localScale_{1, 1, 1};
  Vector3 localEuler_{};
  bool hasRootPlacement_ = false;
  Matrix4x4 rootWorld_{};

  mutable std::uint64_t cachedVersion_ = 0;
  mutable Rect rect_{};
  mutable Matrix4x4 world_{};
};

}  // namespace engine
