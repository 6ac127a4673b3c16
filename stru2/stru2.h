// CP932 character routines shared by the engine's scanners and the trace.
#pragma once

#include <cstddef>
#include <string_view>

namespace zanvel {

// Whether b is the first byte of a two-byte CP932 character: 0x81 to 0x9F and 0xE0 to 0xFC.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

inline bool IsLeadByte(char b) {
  return IsLeadByte(static_cast<unsigned char>(b));
}

// The bytes of the first character of a text that is not empty: two from a lead byte, one
// from any other byte and from a lone lead byte at the end.
inline std::size_t CharLength(std::string_view text) {
  return IsLeadByte(text[0]) && text.size() >= 2 ? 2 : 1;
}

}  // namespace zanvel
