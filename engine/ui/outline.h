#pragma once

#include "engine/core/component.h"
#include "engine/math/color.h"

namespace engine {

// Beside a Text: draws its glyphs widened by `width` canvas units in `effectColor` behind
// them (titles and numbers over art). The colour's alpha is scaled by the text's.
class Outline : public Component {
 public:
  Color effectColor() const { return effectColor_; }
  void SetEffectColor(Color color) { effectColor_ = color; }
  float width() const { return width_; }
  void SetWidth(float width) { width_ = width; }

  void Fields(FieldVisitor& v) override;

 private:
  Color effectColor_ = Color(0, 0, 0, 0.8f);
  float width_ = 3;
};

}  // namespace engine
