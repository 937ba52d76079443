/*
 * Checks line breaking and text placement against numbers worked out by hand from the fallback
 * metrics. The first test calls LayoutText directly and needs no scene; the others build a Text
 * under a Canvas and read its layout and preferred sizes without running a frame.
 */
#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/font_metrics.h"
#include "engine/ui/canvas.h"

namespace engine {
namespace {

struct WrapCase {
  std::string name;
  std::string text;
  float wrapWidth;
  std::vector<std::string> lines;
};

// Fallback metrics at size 10: ASCII advances 5, CJK 10.
TEST(TextLayoutTest, WrapsAtAnyCharacterAndHonoursNewlines) {
  // At width 20 four ASCII characters fit exactly, so a line may fill the width and only the fifth
  // breaks. In the last case \xE4 opens a multi-byte sequence that "b" cannot continue: the stray
  // byte becomes U+FFFD and "b" survives.
  const WrapCase cases[] = {
      {"fits", "abcd", 20, {"abcd"}},
      {"ascii breaks mid-word", "abcdef", 20, {"abcd", "ef"}},
      {"chinese without spaces", "你好世界朋友", 30, {"你好世", "界朋友"}},
      {"newline kept", "ab\ncd", 100, {"ab", "cd"}},
      {"empty line kept", "a\n\nb", 100, {"a", "", "b"}},
      {"no wrap width", "abcdefghij", 0, {"abcdefghij"}},
      {"narrower than one glyph still advances", "你好", 4, {"你", "好"}},
      {"broken utf8 becomes a replacement",
       std::string("a\xE4") + "b",
       100,
       {"a\xEF\xBF\xBD"
        "b"}},
  };
  FallbackFontMetrics metrics;
  for (const auto& c : cases) {
    auto lines = LayoutText(c.text, 10, c.wrapWidth, metrics);
    std::vector<std::string> texts;
    for (auto& l : lines) texts.push_back(l.text);
    EXPECT_EQ(texts, c.lines) << c.name;
  }
}

class TextTest : public ::testing::Test {
 protected:
  // Font size 10 keeps the arithmetic simple: 5 per ASCII character, 10 per Chinese one and 12 per
  // line.
  Text* MakeText(float width, float height) {
    auto* root = GameObject::Create("ui");
    root->AddComponent<Canvas>();
    auto* o = GameObject::Create("label", root);
    o->transform().SetSizeDelta({width, height});
    auto* text = o->AddComponent<Text>();
    text->SetFontSize(10);
    return text;
  }
};

TEST_F(TextTest, AlignmentPlacesTheBlockAndOverflowRunsDownward) {
  struct Case {
    TextAnchor anchor;
    std::string text;
    float firstLineX, firstLineTop;
  };
  // Box 100 x 60 centred: x from -50 to 50, y from -30 to 30. Line height 12.
  const Case cases[] = {
      {TextAnchor::UpperLeft, "ab", -50, 30},
      {TextAnchor::UpperRight, "ab", 40, 30},
      {TextAnchor::MiddleCenter, "ab", -5, 6},
      {TextAnchor::LowerLeft, "ab", -50, -18},
      // Six lines (72) do not fit in 60: they start at the top whatever the anchor.
      {TextAnchor::LowerLeft, "a\nb\nc\nd\ne\nf", -50, 30},
  };
  // "ab" is 10 wide and 12 high, so UpperRight starts at 50 - 10 = 40, MiddleCenter at -5 with its
  // top at 6, and LowerLeft has its top at -30 + 12 = -18.
  for (const auto& c : cases) {
    auto* text = MakeText(100, 60);
    text->SetAlignment(c.anchor);
    text->SetText(c.text);
    auto placed = text->Layout();
    ASSERT_FALSE(placed.empty());
    EXPECT_NEAR(placed[0].topLeft.x, c.firstLineX, 1e-3f) << static_cast<int>(c.anchor) << " " << c.text;
    EXPECT_NEAR(placed[0].topLeft.y, c.firstLineTop, 1e-3f) << static_cast<int>(c.anchor) << " " << c.text;
    // MakeText creates another "ui" root for each case, so the engine is shut down in between;
    // `text` must not be used after this.
    Engine::Shutdown();
  }
}

TEST_F(TextTest, PreferredSizeFollowsTheTextAndTheWidth) {
  auto* text = MakeText(30, 10);
  text->SetText("你好世界朋友");
  // Six characters of 10 make 60 on one line, whatever the box width. At width 30 they wrap into
  // two lines of three, so the height is 2 x 12 = 24, not the box's own 10.
  EXPECT_FLOAT_EQ(text->preferredWidth(), 60);
  EXPECT_FLOAT_EQ(text->preferredHeight(), 24);
}

}  // namespace
}  // namespace engine
