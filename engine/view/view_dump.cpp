/*
 * Writes a live object tree as JSON. DumpObject starts DumpNode at the given object, which
 * recurses through the children and passes the same root down, so that references are written
 * against the top of the dump. Component fields come from the same Fields method that Build uses
 * for reading, here given a writer.
 */
#include "engine/view/view_dump.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/ui_camera.h"
#include "engine/view/component_registry.h"
#include "engine/view/json_fields.h"

namespace engine {
namespace {

nlohmann::json DumpNode(const GameObject* root, const GameObject* o) {
  nlohmann::json j;
  j["name"] = o->name();
  j["active"] = o->activeSelf();
  j["activeInHierarchy"] = o->activeInHierarchy();
  const auto& t = o->transform();
  const Rect r = t.rect();
  j["rect"] = {
      {"anchorMin", json_form::Write(t.anchorMin())}, {"anchorMax", json_form::Write(t.anchorMax())},
      {"pivot", json_form::Write(t.pivot())},         {"anchoredPosition", json_form::Write(t.anchoredPosition3D())},
      {"size", json_form::Write(r.size())},           {"scale", json_form::Write(t.localScale())}};
  // The bounds start inverted, so the first corner replaces both.
  Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (const auto& c : t.GetWorldCorners()) {
    const Vector3 s = UICamera::WorldToScreenPoint(c);
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
  }
  // Left, bottom or top edge by the lower y, then width and height: corners spanning 10 to 110 and
  // 20 to 60 give [10, 20, 100, 40].
  j["screen"] = nlohmann::json::array({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
  auto components = nlohmann::json::array();
  for (const auto& c : o->components()) {
    if (c->isDestroyed()) continue;
    const std::string type = ComponentRegistry::NameOf(*c);
    JsonFieldWriter writer(root);
    c->Fields(writer);
    auto fields = std::move(writer.result());
    fields["type"] = type.empty() ? std::string("(unregistered)") : type;
    // Written only when false, since an absent "enabled" means true to the parser.
    if (!c->enabled()) fields["enabled"] = false;
    components.push_back(std::move(fields));
  }
  if (!components.empty()) j["components"] = std::move(components);
  if (o->childCount() > 0) {
    auto children = nlohmann::json::array();
    for (int i = 0; i < o->childCount(); ++i) children.push_back(DumpNode(root, o->GetChild(i)));
    j["children"] = std::move(children);
  }
  return j;
}

}  // namespace

std::string DumpObject(const GameObject* object, int indent) {
  if (!object) return "null";
  return DumpNode(object, object).dump(indent);
}

}  // namespace engine
