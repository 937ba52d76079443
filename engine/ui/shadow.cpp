/*
 * Exposes the shadow's colour and offset to field visitors by name.
 */
#include "engine/ui/shadow.h"

#include "engine/core/field_visitor.h"

namespace engine {

void Shadow::Fields(FieldVisitor& v) {
  v.Field("effectColor", effectColor_);
  v.Field("effectDistance", effectDistance_);
}

}  // namespace engine
