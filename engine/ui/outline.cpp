/*
 * Passes the outline's colour and width to a field visitor.
 */
#include "engine/ui/outline.h"

#include "engine/core/field_visitor.h"

namespace engine {

void Outline::Fields(FieldVisitor& v) {
  v.Field("effectColor", effectColor_);
  v.Field("width", width_);
}

}  // namespace engine
