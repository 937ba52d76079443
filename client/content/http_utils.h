#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace content {

// Form-style URL encoding: letters, digits and ! ( ) * - . _ stay, a space becomes "+",
// every other byte "%" and two lowercase hexadecimal digits. Texts are UTF-8.
class HttpUtils {
 public:
  static std::optional<std::string> UrlEncode(const std::optional<std::string>& str);
  static std::optional<std::vector<std::uint8_t>> UrlEncodeToBytes(const std::optional<std::string>& str);
  static std::optional<std::vector<std::uint8_t>> UrlEncode(const std::optional<std::vector<std::uint8_t>>& bytes,
                                                            int offset, int count);
  static bool IsUrlSafeChar(char ch);
  static char IntToHex(int n);
};

}  // namespace content
