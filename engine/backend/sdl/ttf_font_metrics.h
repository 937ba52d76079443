#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/render/font_metrics.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Advances and line height of one TrueType font, measured once at a reference size and
// scaled, so layout and drawing agree at every size. Without the font the fallback's
// figures are used and `valid()` is false.
class TtfFontMetrics : public FontMetrics {
 public:
  explicit TtfFontMetrics(const std::string& fontPath);
  ~TtfFontMetrics() override;
  TtfFontMetrics(const TtfFontMetrics&) = delete;
  TtfFontMetrics& operator=(const TtfFontMetrics&) = delete;

  float Advance(char32_t codepoint, float fontSize) const override;
  float LineHeight(float fontSize) const override;
  bool valid() const { return font_ != nullptr; }

  static constexpr int kReferenceSize = 64;

 private:
  TTF_Font* font_ = nullptr;
  float lineSkip_ = 0;
  FallbackFontMetrics fallback_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<char32_t, float> advances_;
};

}  // namespace engine
