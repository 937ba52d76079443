#pragma once

#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"

namespace engine {

// Beside a Text: draws a copy of it (outline included) in `effectColor`, moved by
// `effectDistance` canvas units (x right, y up), behind it. The colour's alpha is scaled by
// the text's.
class Shadow : public Component {
 public:
  Color effectColor() const { return effectColor_; }
  void SetEffectColor(Color color) { effectColor_ = color; }
  Vector2 effectDistance() const { return effectDistance_; }
  void SetEffectDistance(Vector2 distance) { effectDistance_ = distance; }

  void Fields(FieldVisitor& v) override;

 private:
  Color effectColor_ = Color(0, 0, 0, 0.5f);
  Vector2 effectDistance_{3, -4};
};

}  // namespace engine
