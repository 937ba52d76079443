/*
 * Breaks UTF-8 text into lines by adding up character widths. LayoutText decodes the text to code
 * points, measures each one and encodes it again into the line it falls in, so a break never
 * splits a character.
 */
#include "engine/ui/text_layout.h"

#include "engine/render/font_metrics.h"

namespace engine {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits tell how many bytes follow; -1 marks a byte that cannot start a
    // sequence.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a valid character right after a broken one is still read.
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c >> 6) != 2) {
        ok = false;
        break;
      }
      // Each following byte adds six bits: E4 BD A0 goes 0x4, 0x13D, 0x4F60.
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::vector<TextLine> LayoutText(std::string_view text, float fontSize, float wrapWidth, const FontMetrics& metrics) {
  // Starting with one line means that an empty text still has a line, and so a height.
  std::vector<TextLine> lines(1);
  for (char32_t cp : DecodeUtf8(text)) {
    if (cp == U'\r') continue;
    if (cp == U'\n') {
      lines.emplace_back();
      continue;
    }
    const float advance = metrics.Advance(cp, fontSize);
    TextLine* line = &lines.back();
    // The small tolerance keeps rounding in the summed widths from breaking a line that fits
    // exactly.
    if (wrapWidth > 0 && !line->text.empty() && line->width + advance > wrapWidth + 1e-3f) {
      lines.emplace_back();
      line = &lines.back();
    }
    AppendUtf8(line->text, cp);
    line->width += advance;
  }
  return lines;
}

}  // namespace engine
