#include "engine/ui/canvas_group.h"

#include "engine/core/field_visitor.h"

namespace engine {

void CanvasGroup::Fields(FieldVisitor& v) {
  v.Field("alpha", alpha_);
  if (v.reading()) SetAlpha(alpha_);
}

}  // namespace engine
