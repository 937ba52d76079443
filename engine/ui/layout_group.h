#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector2.h"
#include "engine/ui/text.h"

namespace engine {

class GameObject;

struct Padding {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
};

// Places the active children of its object (those not ignoring layout) from the top-left
// corner inward. Children get top-left anchors; positions are in the object's units.
class LayoutGroup : public Component {
 public:
  Padding padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // The size the children need, padding included.
  virtual Vector2 PreferredSize() const = 0;
  // Sizes and places the children inside the object's current rectangle.
  virtual void Arrange() = 0;

  void Fields(FieldVisitor& v) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  std::vector<GameObject*> LaidOutChildren() const;
  // Places `child` with its rectangle's top-left corner at (x, y) below the parent's
  // top-left corner (y grows downward), with size `size`.
  void Place(GameObject* child, float x, float y, Vector2 size) const;
};

// A row or a column.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  // Set each child's size along the axis (and across) to its preferred size.
  bool childControlWidth = false;
  bool childControlHeight = false;
  // Stretch the children across the group.
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;

  Vector2 PreferredSize() const override;
  void Arrange() override;
  void Fields(FieldVisitor& v) override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  Vector2 ChildSize(GameObject* child) const;
  bool vertical_;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

// Equal cells in rows, left to right and top to bottom.
class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Vector2 cellSize{100, 100};
  Vector2 spacing;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  Vector2 PreferredSize() const override;
  void Arrange() override;
  void Fields(FieldVisitor& v) override;

 private:
  int Columns(int children, float width) const;
};

// Sizes its own object to its content: the layout group's preferred size, else the
// graphic's (a text's height at its width).
class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained = 0, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void Fit();
  void Fields(FieldVisitor& v) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// The preferred size of an object as layouts see it.
Vector2 PreferredSizeOf(const GameObject* object);

}  // namespace engine
