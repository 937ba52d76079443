/*
 * Measures UI objects and positions children in rows, columns and grids. PreferredSizeOf is the
 * shared measure: it may ask a group for its PreferredSize, which may measure the children in
 * turn, so sizes are gathered recursively from the inside out. Arrange works the other way, from
 * the group's current rectangle down to its children through Place. Groups and fitters register
 * themselves while enabled, which is how a layout pass finds them. A fitter should run before the
 * groups that use its object's size.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_registry.h"

namespace engine {
namespace {

// Where a block of `used` fits in `room` for an alignment column/row (0 start, 1 centre, 2 end).
float AlignOffset(int position, float room, float used) {
  // Content larger than the room gets no negative offset: it begins at the start edge and runs
  // over the far one. With room 100 and used 60 the offsets are 0, 20 and 40.
  const float extra = std::max(0.0f, room - used);
  return position == 0 ? 0 : position == 1 ? extra / 2 : extra;
}

}  // namespace

// Width and height are settled separately: an enabled LayoutElement wins, then the content, then
// the current rectangle. A preferredWidth of 120 with preferredHeight -1 gives 120 by the
// content's height.
Vector2 PreferredSizeOf(const GameObject* object) {
  Vector2 size = object->transform().rect().size();
  bool haveWidth = false, haveHeight = false;
  if (auto* e = object->GetComponent<LayoutElement>(); e && e->enabled()) {
    if (e->preferredWidth >= 0) size.x = e->preferredWidth, haveWidth = true;
    if (e->preferredHeight >= 0) size.y = e->preferredHeight, haveHeight = true;
  }
  if (haveWidth && haveHeight) return size;
  Vector2 content{-1, -1};
  // An enabled group hides the graphics beside it, so a panel's background image does not decide
  // the panel's size.
  if (auto* g = object->GetComponent<LayoutGroup>(); g && g->enabled()) {
    content = g->PreferredSize();
  } else {
    for (auto* graphic : object->GetComponents<Graphic>()) {
      if (!graphic->enabled()) continue;
      content = {graphic->preferredWidth(), graphic->preferredHeight()};
      // The first enabled graphic decides, even if it answers with a negative size; the current
      // size then stays.
      break;
    }
  }
  if (!haveWidth && content.x >= 0) size.x = content.x;
  if (!haveHeight && content.y >= 0) size.y = content.y;
  return size;
}

void LayoutElement::Fields(FieldVisitor& v) {
  v.Field("preferredWidth", preferredWidth);
  v.Field("preferredHeight", preferredHeight);
  v.Field("ignoreLayout", ignoreLayout);
}

void LayoutGroup::OnEnable() { LayoutRegistry::Add(this); }
void LayoutGroup::OnDisable() { LayoutRegistry::Remove(this); }

std::vector<GameObject*> LayoutGroup::LaidOutChildren() const {
  std::vector<GameObject*> out;
  const GameObject* self = gameObject();
  for (int i = 0; i < self->childCount(); ++i) {
    GameObject* c = self->GetChild(i);
    // A child switched off leaves no gap. The remaining children keep their order, which becomes
    // the order of placement.
    if (!c->activeSelf()) continue;
    if (auto* e = c->GetComponent<LayoutElement>(); e && e->enabled() && e->ignoreLayout) continue;
    out.push_back(c);
  }
  return out;
}

void LayoutGroup::Place(GameObject* child, float x, float y, Vector2 size) const {
  auto& t = child->transform();
  t.SetAnchorMin({0, 1});
  t.SetAnchorMax({0, 1});
  t.SetSizeDelta(size);
  const Vector2 pivot = t.pivot();
  // The anchored position locates the pivot, not the corner, and its y grows upward, hence the
  // minus. For x 10, y 20, size 100x40 and a centred pivot it is (60, -40).
  t.SetAnchoredPosition({x + pivot.x * size.x, -(y + (1 - pivot.y) * size.y)});
}

void LayoutGroup::Fields(FieldVisitor& v) {
  v.Field("paddingLeft", padding.left);
  v.Field("paddingRight", padding.right);
  v.Field("paddingTop", padding.top);
  v.Field("paddingBottom", padding.bottom);
  v.Field("childAlignment", childAlignment);
}

// Preferred sizes are looked up only if an axis is controlled, as the lookup can descend through
// nested groups.
Vector2 HorizontalOrVerticalLayoutGroup::ChildSize(GameObject* child) const {
  const Vector2 current = child->transform().rect().size();
  const Vector2 preferred = (childControlWidth || childControlHeight) ? PreferredSizeOf(child) : current;
  return {childControlWidth ? preferred.x : current.x, childControlHeight ? preferred.y : current.y};
}

// Sums sizes along the axis and takes the largest across it. A row of widths 50 and 70 with
// spacing 10 and side paddings of 5 needs 140. Stretching is left out, as it depends on the room
// available.
Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize() const {
  float along = 0, across = 0;
  auto children = LaidOutChildren();
  for (GameObject* c : children) {
    const Vector2 s = ChildSize(c);
    along += vertical_ ? s.y : s.x;
    across = std::max(across, vertical_ ? s.x : s.y);
  }
  if (children.size() > 1) along += spacing * static_cast<float>(children.size() - 1);
  const float padX = padding.left + padding.right, padY = padding.top + padding.bottom;
  return vertical_ ? Vector2{across + padX, along + padY} : Vector2{along + padX, across + padY};
}

void HorizontalOrVerticalLayoutGroup::Arrange() {
  const Rect r = gameObject()->transform().rect();
  const float innerW = r.width - padding.left - padding.right;
  const float innerH = r.height - padding.top - padding.bottom;
  auto children = LaidOutChildren();
  std::vector<Vector2> sizes;
  float total = 0;
  for (GameObject* c : children) {
    Vector2 s = ChildSize(c);
    // Stretching applies across the axis and needs control of that same dimension; the size along
    // the axis stays as measured.
    if (vertical_ && childControlWidth && childForceExpandWidth) s.x = innerW;
    if (!vertical_ && childControlHeight && childForceExpandHeight) s.y = innerH;
    sizes.push_back(s);
    total += vertical_ ? s.y : s.x;
  }
  if (children.size() > 1) total += spacing * static_cast<float>(children.size() - 1);
  // The alignment value packs row * 3 + column: 5 means row 1, column 2, so middle right.
  const int column = static_cast<int>(childAlignment) % 3;
  const int row = static_cast<int>(childAlignment) / 3;
  // The whole block is aligned along the axis once, which is why all sizes are collected first.
  // Across the axis each child is aligned by itself.
  float cursor =
      vertical_ ? padding.top + AlignOffset(row, innerH, total) : padding.left + AlignOffset(column, innerW, total);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Vector2 s = sizes[i];
    if (vertical_) {
      Place(children[i], padding.left + AlignOffset(column, innerW, s.x), cursor, s);
      cursor += s.y + spacing;
    } else {
      Place(children[i], cursor, padding.top + AlignOffset(row, innerH, s.y), s);
      cursor += s.x + spacing;
    }
  }
}

void HorizontalOrVerticalLayoutGroup::Fields(FieldVisitor& v) {
  LayoutGroup::Fields(v);
  v.Field("spacing", spacing);
  v.Field("childControlWidth", childControlWidth);
  v.Field("childControlHeight", childControlHeight);
  v.Field("childForceExpandWidth", childForceExpandWidth);
  v.Field("childForceExpandHeight", childForceExpandHeight);
}

int GridLayoutGroup::Columns(int children, float width) const {
  // At least 1, since the count is also a divisor below.
  const int count = std::max(1, constraintCount);
  if (constraint == Constraint::FixedColumnCount) return count;
  // Rounds up so that the children fit in the given rows: 7 children in 3 rows need 3 columns.
  if (constraint == Constraint::FixedRowCount) return std::max(1, (children + count - 1) / count);
  const float inner = width - padding.left - padding.right;
  // The last column has no spacing after it, so one spacing is added to the width: 320 with cells
  // of 100 and spacing 10 gives 330 / 110 = 3. The small extra keeps rounding from losing a column
  // that fits exactly.
  return std::max(1, static_cast<int>(std::floor((inner + spacing.x + 1e-3f) / (cellSize.x + spacing.x))));
}

Vector2 GridLayoutGroup::PreferredSize() const {
  const int n = static_cast<int>(LaidOutChildren().size());
  // Columns without children are not counted, so 2 children in a grid with room for 5 ask for two
  // cells of width. In a flexible grid the count follows the current width, so the width must be
  // set before the height is asked.
  const int cols = std::min(std::max(n, 1), Columns(n, gameObject()->transform().rect().width));
  const int rows = n == 0 ? 0 : (n + cols - 1) / cols;
  const float w = padding.left + padding.right + static_cast<float>(cols) * cellSize.x +
                  static_cast<float>(std::max(0, cols - 1)) * spacing.x;
  const float h = padding.top + padding.bottom + static_cast<float>(rows) * cellSize.y +
                  static_cast<float>(std::max(0, rows - 1)) * spacing.y;
  return {w, h};
}

void GridLayoutGroup::Arrange() {
  const Rect r = gameObject()->transform().rect();
  auto children = LaidOutChildren();
  const int n = static_cast<int>(children.size());
  const int cols = Columns(n, r.width);
  // A single short row is aligned by the cells it uses. With several rows the full column count is
  // used, and an incomplete last row starts at the left of the block.
  const int usedCols = std::min(std::max(n, 1), cols);
  const int rows = n == 0 ? 0 : (n + cols - 1) / cols;
  const float usedW = static_cast<float>(usedCols) * cellSize.x + static_cast<float>(usedCols - 1) * spacing.x;
  const float usedH = static_cast<float>(rows) * cellSize.y + static_cast<float>(std::max(0, rows - 1)) * spacing.y;
  const float x0 =
      padding.left + AlignOffset(static_cast<int>(childAlignment) % 3, r.width - padding.left - padding.right, usedW);
  const float y0 =
      padding.top + AlignOffset(static_cast<int>(childAlignment) / 3, r.height - padding.top - padding.bottom, usedH);
  for (int i = 0; i < n; ++i) {
    // With 3 columns, child 4 lands in column 1 of row 1, both counted from 0.
    const int col = i % cols, row = i / cols;
    Place(children[static_cast<std::size_t>(i)], x0 + static_cast<float>(col) * (cellSize.x + spacing.x),
          y0 + static_cast<float>(row) * (cellSize.y + spacing.y), cellSize);
  }
}

void GridLayoutGroup::Fields(FieldVisitor& v) {
  LayoutGroup::Fields(v);
  v.Field("cellSize", cellSize);
  v.Field("spacing", spacing);
  v.Field("constraint", constraint);
  v.Field("constraintCount", constraintCount);
}

void ContentSizeFitter::OnEnable() { LayoutRegistry::Add(this); }
// The registry holds raw pointers, so a disabled fitter must be taken out.
void ContentSizeFitter::OnDisable() { LayoutRegistry::Remove(this); }

// A LayoutElement on the same object overrides the content here too, since PreferredSizeOf checks
// it first.
void ContentSizeFitter::Fit() {
  auto& t = gameObject()->transform();
  if (horizontalFit == FitMode::PreferredSize) {
    t.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, PreferredSizeOf(gameObject()).x);
  }
  // The height after the width: a wrapped text's height depends on it.
  if (verticalFit == FitMode::PreferredSize) {
    t.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, PreferredSizeOf(gameObject()).y);
  }
}

void ContentSizeFitter::Fields(FieldVisitor& v) {
  v.Field("horizontalFit", horizontalFit);
  v.Field("verticalFit", verticalFit);
}

}  // namespace engine
