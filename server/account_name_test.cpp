#include "server/account_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pawarena::server {
namespace {

// Each edge of each class of bytes: the last value taken and the first refused.
TEST(AccountNameTest, EachEdgeOfLengthAndCharacterClassIsTakenOrRefused) {
  struct Case {
    std::string name;
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"64 bytes", std::string(64, 'v'), true},
      {"65 bytes", std::string(65, 'v'), false},
      {"16 four-byte characters: 64 bytes",
       [] {
         std::string s;
         for (int i = 0; i < 16; ++i) s += "\xf0\x9f\x90\xb1";
         return s;
       }(),
       true},
      {"63 bytes and a two-byte character", std::string(63, 'v') + "\xc2\xa0", false},
      {"U+001F", "a\x1f", false},
      {"space", "a b", true},
      {"U+007E", "a~", true},
      {"U+007F", "a\x7f", false},
      {"U+0080", "a\xc2\x80", false},
      {"U+009F", "a\xc2\x9f", false},
      {"U+00A0", "a\xc2\xa0", true},
      {"lead 0xC1: an overlong \"A\" that no later check refuses", "a\xc1\x81", false},
      {"U+07FF", "a\xdf\xbf", true},
      {"U+07FF in three bytes (overlong)", "a\xe0\x9f\xbf", false},
      {"U+0800", "a\xe0\xa0\x80", true},
      {"U+D7FF", "a\xed\x9f\xbf", true},
      {"U+D800", "a\xed\xa0\x80", false},
      {"U+DFFF", "a\xed\xbf\xbf", false},
      {"U+E000", "a\xee\x80\x80", true},
      {"U+FFFF in four bytes (overlong)", "a\xf0\x8f\xbf\xbf", false},
      {"U+10000", "a\xf0\x90\x80\x80", true},
      {"U+10FFFF", "a\xf4\x8f\xbf\xbf", true},
      {"U+110000", "a\xf4\x90\x80\x80", false},
      {"lead 0xF5", "a\xf5\x80\x80\x80", false},
      {"a continuation byte alone", "a\x80", false},
      {"a lead followed by ASCII",
       "a\xc2"
       "A",
       false},
      {"a three-byte character cut at the end", "a\xe7\x8e", false},
      {"a three-byte character that ends the name", "a\xe7\x8e\xa9", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidAccountName(c.bytes), c.valid) << c.name;
  // Cut within a longer buffer, the bytes past the name would complete the character.
  const std::string buffer = "a\xe7\x8e\xa9";
  EXPECT_FALSE(IsValidAccountName(std::string_view(buffer).substr(0, 3)));
}

}  // namespace
}  // namespace pawarena::server
