/*
 * Answers whether live groups on an object or above it permit pointer hits or interaction, and
 * counts the live groups so that the walk can be skipped when there are none.
 */
#include "engine/ui/canvas_group.h"

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {

// Live groups; while there are none, the checks walk no parent chain.
int g_live = 0;

template <typename Allows>
bool AllowedUpTheChain(const GameObject* object, Allows allows) {
  if (g_live == 0) return true;
  for (const GameObject* o = object; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      const auto* group = dynamic_cast<const CanvasGroup*>(c.get());
      // One refusal settles the answer, so a permissive group nearer the object cannot override a
      // stricter one above it.
      if (group && group->isActiveAndEnabled() && !allows(*group)) return false;
    }
  }
  return true;
}

}  // namespace

bool CanvasGroup::AllowsRaycast(const GameObject* object) {
  return AllowedUpTheChain(object, [](const CanvasGroup& g) { return g.blocksRaycasts(); });
}

bool CanvasGroup::AllowsInteraction(const GameObject* object) {
  return AllowedUpTheChain(object, [](const CanvasGroup& g) { return g.interactable(); });
}

void CanvasGroup::Fields(FieldVisitor& v) {
  v.Field("alpha", alpha_);
  // The visitor writes the field directly, so a value read as 1.5 passes through the setter to
  // become 1.
  if (v.reading()) SetAlpha(alpha_);
  v.Field("blocksRaycasts", blocksRaycasts_);
  v.Field("interactable", interactable_);
}

void CanvasGroup::OnEnable() { ++g_live; }
void CanvasGroup::OnDisable() { --g_live; }

}  // namespace engine
