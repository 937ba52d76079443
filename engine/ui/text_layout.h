#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FontMetrics;

struct TextLine {
  std::string text;  // UTF-8, without the line break
  float width = 0;
};

// Breaks a UTF-8 text into lines: at every "\n", and, when `wrapWidth` > 0, before the
// character that would cross it (any character may break: Chinese has no spaces). A line
// always takes at least one character, so a narrow box never loops.
std::vector<TextLine> LayoutText(std::string_view text, float fontSize, float wrapWidth, const FontMetrics& metrics);

// Decodes UTF-8; a broken sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codepoint);

}  // namespace engine
