#pragma once

#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };

// A string laid out in the rectangle: wrapped at its width (at any character), "\n" honoured,
// aligned by `alignment`; lines that do not fit run on below the rectangle.
class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size) { fontSize_ = size; }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { alignment_ = a; }
  HorizontalWrapMode horizontalOverflow() const { return wrap_; }
  void SetHorizontalOverflow(HorizontalWrapMode mode) { wrap_ = mode; }
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing) { lineSpacing_ = spacing; }

  // The lines as they are laid out now, and each one's top-left corner in local units.
  struct PlacedLine {
    TextLine line;
    Vector2 topLeft;
  };
  std::vector<PlacedLine> Layout() const;

  // The whole text on one line per "\n" (width), and the height at the current width.
  float preferredWidth() const override;
  float preferredHeight() const override;
  float lineHeight() const;

  void Populate(const DrawContext& context, DrawList& list) const override;
  void Fields(FieldVisitor& v) override;

 private:
  std::string text_;
  int fontSize_ = 28;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  HorizontalWrapMode wrap_ = HorizontalWrapMode::Wrap;
  float lineSpacing_ = 1;
};

}  // namespace engine
