#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/render/graphics.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

long g_enableSerial = 0;

Rect ScreenRectOf(const RectTransform& t) {
  auto corners = t.GetWorldCorners();
  Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (auto& c : corners) {
    Vector3 s = UICamera::WorldToScreenPoint(c);
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
  }
  return Rect::MinMax(lo, hi);
}

DrawContext Narrow(const GameObject& object, DrawContext context) {
  auto* mask = object.GetComponent<RectMask>();
  if (!mask || !mask->enabled()) return context;
  Rect r = ScreenRectOf(object.transform());
  context.clip = context.clipped ? context.clip.Intersect(r) : r;
  context.clipped = true;
  return context;
}

// A canvas below another draws (and is hit) as a canvas of its own.
bool IsNestedCanvas(const GameObject& object) {
  auto* c = object.GetComponent<Canvas>();
  return c && c->isActiveAndEnabled();
}

void PopulateTree(const GameObject& object, DrawContext context, DrawList& list, bool top = false) {
  if (!object.activeInHierarchy() || (!top && IsNestedCanvas(object))) return;
  context = Narrow(object, context);
  for (const auto& c : object.components()) {
    if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->isActiveAndEnabled()) g->Populate(context, list);
  }
  for (int i = 0; i < object.childCount(); ++i) PopulateTree(*object.GetChild(i), context, list);
}

Graphic* FindInTree(const GameObject& object, DrawContext context, Vector2 screen,
                    const std::function<bool(Graphic&)>& accept, bool top = false) {
  if (!object.activeInHierarchy() || (!top && IsNestedCanvas(object))) return nullptr;
  context = Narrow(object, context);
  if (context.clipped && !context.clip.Contains(screen)) return nullptr;
  for (int i = object.childCount() - 1; i >= 0; --i) {
    if (auto* g = FindInTree(*object.GetChild(i), context, screen, accept)) return g;
  }
  const auto& components = object.components();
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    auto* g = dynamic_cast<Graphic*>(it->get());
    if (g && g->isActiveAndEnabled() && accept(*g)) return g;
  }
  return nullptr;
}

}  // namespace

void Canvas::SetSortingOrder(int order) { sortingOrder_ = order; }

std::vector<Canvas*> Canvas::All() {
  auto list = Enabled();
  std::stable_sort(list.begin(), list.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder_ != b->sortingOrder_) return a->sortingOrder_ < b->sortingOrder_;
    return a->enableSerial_ < b->enableSerial_;
  });
  return list;
}

Canvas* Canvas::Of(const GameObject* object) {
  for (const GameObject* o = object; o; o = o->parent()) {
    if (auto* c = o->GetComponent<Canvas>()) return c;
  }
  return nullptr;
}

void Canvas::Awake() {
  Place();
  Graphics::Install();
}

void Canvas::OnEnable() {
  enableSerial_ = ++g_enableSerial;
  Enabled().push_back(this);
}

void Canvas::OnDisable() { std::erase(Enabled(), this); }

void Canvas::Place() {
  // The canvas rectangle is the reference size, centred on the world origin at the plane.
  const float k = 1.0f / kUnitsPerWorldUnit;
  gameObject()->transform().SetPivot({0.5f, 0.5f});
  gameObject()->transform().SetRootPlacement(Matrix4x4::TRS({0, 0, kPlaneZ}, {}, {k, k, k}), kReferenceSize);
}

void Canvas::Populate(DrawList& list) const { PopulateTree(*gameObject(), {}, list, true); }

Graphic* Canvas::FindFrontToBack(Vector2 screen, const std::function<bool(Graphic&)>& accept) const {
  return FindInTree(*gameObject(), {}, screen, accept, true);
}

void Canvas::Fields(FieldVisitor& v) { v.Field("sortingOrder", sortingOrder_); }

}  // namespace engine
