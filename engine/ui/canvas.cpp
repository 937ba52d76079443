/*
 * Flattens the tree under a canvas into three lists (masks, groups, graphics) and answers drawing
 * and hit tests from them. Refresh rebuilds the lists only when the hierarchy version moves, so
 * Populate and FindFrontToBack both call it first. Clips and alphas are worked out anew on each
 * call, so a moved mask or a fading group needs no rebuild. Drawing walks the graphics forward and
 * hit testing backward, which makes the last one drawn the first one hit.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

// Raw pointers, not owned: OnEnable adds a canvas and OnDisable must take it out before it dies.
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

long g_enableSerial = 0;

// The upright box around the projected corners; for a rotated rectangle it is larger than the
// rectangle itself.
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

// A canvas below another draws (and is hit) as a canvas of its own.
bool IsNestedCanvas(const GameObject& object) {
  auto* c = object.GetComponent<Canvas>();
  return c && c->isActiveAndEnabled();
}

}  // namespace

// Nothing is re-sorted here because All() sorts a fresh copy on every call.
void Canvas::SetSortingOrder(int order) { sortingOrder_ = order; }

// Window pixels divided by pixels per canvas unit: 960 x 540 at scale 0.5 gives 1920 x 1080.
Vector2 Canvas::size() {
  const float s = UICamera::scaleFactor();
  return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

std::vector<Canvas*> Canvas::All() {
  // The window may have changed its shape since the last frame (a resize, a rotation).
  const Vector2 now = size();
  for (Canvas* c : Enabled()) {
    if (c->placedSize_ != now) c->Place();
  }
  auto list = Enabled();
  // Equal orders fall back to the enable serial, so a canvas that is switched off and on again
  // moves above its equals.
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
  // A disabled canvas is not in the list All() refits, so it may have missed a resize.
  if (placedSize_ != size()) Place();
  enableSerial_ = ++g_enableSerial;
  Enabled().push_back(this);
}

void Canvas::OnDisable() { std::erase(Enabled(), this); }

void Canvas::Place() {
  // The canvas rectangle covers the window, centred on the world origin at the plane.
  const float k = 1.0f / kUnitsPerWorldUnit;
  placedSize_ = size();
  gameObject()->transform().SetPivot({0.5f, 0.5f});
  // With the pivot in the middle and a scale of 1/100, a 1920-wide canvas spans world x from -9.6
  // to 9.6.
  gameObject()->transform().SetRootPlacement(Matrix4x4::TRS({0, 0, kPlaneZ}, {}, {k, k, k}), placedSize_);
}

// Parent before children, siblings in order. `mask` and `group` are indices passed by value (-1
// for none), so what one branch adds does not leak into its siblings. `top` lets the canvas's own
// object through the nested-canvas check.
void Canvas::CollectFrom(const GameObject& object, int mask, int group, bool top) const {
  if (!object.activeInHierarchy() || (!top && IsNestedCanvas(object))) return;
  // Done before the graphics are gathered, so a mask also clips graphics on its own object.
  if (auto* m = object.GetComponent<RectMask>(); m && m->enabled()) {
    masks_.push_back({&object, mask});
    mask = static_cast<int>(masks_.size()) - 1;
  }
  if (auto* g = object.GetComponent<CanvasGroup>(); g && g->enabled()) {
    groups_.push_back({g, group});
    group = static_cast<int>(groups_.size()) - 1;
  }
  for (const auto& c : object.components()) {
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) graphics_.push_back({g, mask, group});
  }
  for (int i = 0; i < object.childCount(); ++i) CollectFrom(*object.GetChild(i), mask, group, false);
}

// Whatever CollectFrom tests has to change the hierarchy version, or these lists keep outdated
// pointers.
void Canvas::Refresh() const {
  if (cachedVersion_ == GameObject::hierarchyVersion()) return;
  masks_.clear();
  groups_.clear();
  graphics_.clear();
  CollectFrom(*gameObject(), -1, -1, true);
  cachedVersion_ = GameObject::hierarchyVersion();
}

std::vector<DrawContext> Canvas::MaskContexts() const {
  std::vector<DrawContext> contexts(masks_.size());
  for (std::size_t i = 0; i < masks_.size(); ++i) {
    const Rect r = ScreenRectOf(masks_[i].object->transform());
    const int parent = masks_[i].parent;
    const DrawContext outer = parent >= 0 ? contexts[static_cast<std::size_t>(parent)] : DrawContext{};
    // The outer mask has a lower index, so its clip is already final and already includes the
    // masks above it.
    contexts[i].clip = outer.clipped ? outer.clip.Intersect(r) : r;
    contexts[i].clipped = true;
  }
  return contexts;
}

std::vector<float> Canvas::GroupAlphas() const {
  // Parents come before their children, so one pass multiplies down the tree.
  std::vector<float> alphas(groups_.size());
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    const int parent = groups_[i].parent;
    // A group at 0.5 inside another at 0.5 comes out at 0.25.
    alphas[i] = groups_[i].group->alpha() * (parent >= 0 ? alphas[static_cast<std::size_t>(parent)] : 1.0f);
  }
  return alphas;
}

void Canvas::Populate(DrawList& list) const {
  Refresh();
  const auto contexts = MaskContexts();
  const auto alphas = GroupAlphas();
  for (const auto& entry : graphics_) {
    DrawContext context = entry.mask >= 0 ? contexts[static_cast<std::size_t>(entry.mask)] : DrawContext{};
    if (entry.group >= 0) context.alpha = alphas[static_cast<std::size_t>(entry.group)];
    entry.graphic->Populate(context, list);
  }
}

// Tests only the mask clips; `accept` has to check the graphic's own rectangle and flags. It must
// not change the hierarchy and then re-enter this canvas, since Refresh would clear the list being
// walked.
Graphic* Canvas::FindFrontToBack(Vector2 screen, const std::function<bool(Graphic&)>& accept) const {
  Refresh();
  const auto contexts = MaskContexts();
  for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) {
    if (it->mask >= 0 && !contexts[static_cast<std::size_t>(it->mask)].clip.Contains(screen)) continue;
    if (accept(*it->graphic)) return it->graphic;
  }
  return nullptr;
}

void Canvas::Fields(FieldVisitor& v) { v.Field("sortingOrder", sortingOrder_); }

}  // namespace engine
