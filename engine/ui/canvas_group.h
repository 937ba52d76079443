#pragma once

#include <algorithm>

#include "engine/core/component.h"

namespace engine {

// Scales the alpha of every graphic below its object (a page fading in). Drawing only: the
// pointer hits, positions and layout stay as they are.
class CanvasGroup : public Component {
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

  void Fields(FieldVisitor& v) override;

 private:
  float alpha_ = 1;
};

}  // namespace engine
