// The number reader's character rules, inline (and constant-evaluable) for the engine's
// scanners: the one definition behind SignLength and ReadNumberChar (engine/number.h), from
// which the scanner's first-byte table is also derived.
#pragma once

#include <cstddef>
#include <string_view>

#include "stru2/stru2.h"

namespace zanvel::detail {

constexpr std::size_t SignLength(std::string_view text) {
  if (text.starts_with('-')) return 1;
  if (text.starts_with("\x81\x7C")) return 2;  // －
  return 0;
}

constexpr char ReadNumberChar(std::string_view& text) {
  if (text.empty()) return '\0';
  const unsigned char first = static_cast<unsigned char>(text[0]);
  if (IsLeadByte(first)) {
    const unsigned second = text.size() >= 2 ? static_cast<unsigned char>(text[1]) : 0;
    const unsigned code = first * 256u + second;
    char result = '\0';
    if (code >= 0x824F && code <= 0x8258) {
      result = static_cast<char>('0' + (code - 0x824F));  // ０ to ９
    } else if (code == 0x8144 || code == 0x8142) {
      result = '.';  // ． and 。
    } else if (code == 0x8143 || code == 0x8141) {
      result = ',';  // ， and 、
    }
    if (result != '\0') text.remove_prefix(2);
    return result;
  }
  if ((text[0] >= '0' && text[0] <= '9') || text[0] == '.' || text[0] == ',') {
    const char result = text[0];
    text.remove_prefix(1);
    return result;
  }
  return '\0';
}

}  // namespace zanvel::detail
