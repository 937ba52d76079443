/*
 * Percent-encodes bytes in two passes over the requested range: the first looks for spaces and
 * counts unsafe bytes, the second writes the result. The text overload goes through the byte one
 * and back, and an absent input stays absent.
 */
#include "client/content/http_utils.h"

#include <cctype>

namespace content {

bool HttpUtils::IsUrlSafeChar(char ch) {
  // Converted to unsigned first because isalnum is undefined for most negative values; the 0x80
  // bound keeps the locale from adding letters beyond ASCII.
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c < 0x80 && std::isalnum(c)) return true;
  switch (ch) {
    case '!':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '_':
      return true;
    default:
      return false;
  }
}

// Expects 0 to 15: 11 gives 'a' + 1 = 'b'.
char HttpUtils::IntToHex(int n) { return n <= 9 ? static_cast<char>('0' + n) : static_cast<char>('a' + n - 10); }

std::optional<std::vector<std::uint8_t>> HttpUtils::UrlEncode(const std::optional<std::vector<std::uint8_t>>& bytes,
                                                              int offset, int count) {
  if (!bytes || count == 0 || offset < 0 || count < 0 || static_cast<std::size_t>(offset) + count > bytes->size()) {
    return std::nullopt;
  }
  const auto begin = bytes->begin() + offset;
  const auto end = begin + count;
  int unsafe = 0;
  bool changed = false;
  for (auto it = begin; it != end; ++it) {
    const char ch = static_cast<char>(*it);
    if (ch == ' ')
      changed = true;
    else if (!IsUrlSafeChar(ch))
      ++unsafe;
  }
  if (!changed && unsafe == 0) return *bytes;
  std::vector<std::uint8_t> out;
  // An unsafe byte grows from one to three, so "a&b" needs 3 + 2 = 5.
  out.reserve(static_cast<std::size_t>(count + 2 * unsafe));
  for (auto it = begin; it != end; ++it) {
    const char ch = static_cast<char>(*it);
    if (ch == ' ') {
      out.push_back('+');
    } else if (IsUrlSafeChar(ch)) {
      out.push_back(*it);
    } else {
      out.push_back('%');
      // High half first: '&' is 0x26, which splits into 2 and 6 and gives "%26".
      out.push_back(static_cast<std::uint8_t>(IntToHex(*it >> 4)));
      out.push_back(static_cast<std::uint8_t>(IntToHex(*it & 15)));
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> HttpUtils::UrlEncodeToBytes(const std::optional<std::string>& str) {
  if (!str) return std::nullopt;
  std::vector<std::uint8_t> bytes(str->begin(), str->end());
  return UrlEncode(bytes, 0, static_cast<int>(bytes.size()));
}

std::optional<std::string> HttpUtils::UrlEncode(const std::optional<std::string>& str) {
  auto bytes = UrlEncodeToBytes(str);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace content
