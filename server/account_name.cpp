/*
 * Decodes the name one character at a time and refuses it at the first byte or code point that
 * breaks a rule.
 */
#include "server/account_name.h"

#include <cstdint>

namespace pawarena::server {

bool IsValidAccountName(std::string_view name) {
  // The limit counts bytes: 21 three-byte characters (63) fit, 22 (66) do not.
  if (name.empty() || name.size() > 64) return false;
  size_t i = 0;
  while (i < name.size()) {
    const auto lead = static_cast<uint8_t>(name[i]);
    uint32_t code = 0;
    size_t length = 0;
    if (lead < 0x80) {
      code = lead;
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      code = lead & 0x1F;
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      code = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      code = lead & 0x07;
      length = 4;
    } else {
      // Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot start a character.
      return false;
    }
    // Must come before the loop, which reads up to length - 1 bytes ahead.
    if (i + length > name.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(name[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // E0 80 80 would decode to 0, a second spelling of NUL.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    if (overlong || surrogate || code > 0x10FFFF || control) return false;
    i += length;
  }
  return true;
}

}  // namespace pawarena::server
