/*
 * Supplies the hit test and quad output that graphics share. The hit test takes a screen point
 * into the object's local space, while AddQuad takes local corners out to window pixels, so both
 * follow the object's rotation and scale. The draw context adds the clip rectangle and the group
 * alpha to each quad.
 */
#include "engine/ui/graphic.h"

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui_camera.h"

namespace engine {

RectTransform& Graphic::rectTransform() const { return gameObject()->transform(); }

bool Graphic::ContainsScreenPoint(Vector2 screen) const {
  const RectTransform& t = rectTransform();
  // Orthographic: the screen point lies on the object's plane at the object's own depth.
  const Vector3 world = UICamera::ScreenToWorldPoint({screen.x, screen.y, t.position().z});
  const Vector3 local = t.InverseTransformPoint(world);
  const Rect r = t.rect();
  // Points on the edges count as inside.
  return local.x >= r.x && local.x <= r.xMax() && local.y >= r.y && local.y <= r.yMax();
}

void Graphic::AddQuad(const DrawContext& context, DrawList& list, Rect local, Rect uv, const Texture* texture,
                      Color color) const {
  AddQuad(context, list, local, uv, texture, color, color);
}

void Graphic::AddQuad(const DrawContext& context, DrawList& list, Rect local, Rect uv, const Texture* texture,
                      Color color, Color bottom) const {
  color.a *= context.alpha;
  bottom.a *= context.alpha;
  // A quad with one visible end is kept, so a gradient from alpha 1 to 0 still draws.
  if (color.a <= 0 && bottom.a <= 0) return;
  const Matrix4x4 m = UICamera::worldToScreenMatrix() * rectTransform().localToWorldMatrix();
  auto toScreen = [&m](float x, float y) { return m.MultiplyPoint({x, y, 0}).xy(); };
  DrawQuad q;
  // Corner order is lower left, upper left, upper right, lower right.
  q.corners = {toScreen(local.x, local.y), toScreen(local.x, local.yMax()), toScreen(local.xMax(), local.yMax()),
               toScreen(local.xMax(), local.y)};
  q.texture = texture;
  q.uv = uv;
  q.color = color;
  // Equal colours, as the single-colour overload passes, leave the quad marked as plain.
  q.gradient = !(bottom == color);
  q.bottomColor = bottom;
  q.clipped = context.clipped;
  q.clip = context.clip;
  list.commands.emplace_back(std::move(q));
}

void Graphic::Fields(FieldVisitor& v) {
  v.Field("color", color_);
  v.Field("raycastTarget", raycastTarget_);
}

}  // namespace engine
