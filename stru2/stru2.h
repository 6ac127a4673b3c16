// CP932 character routines shared by the engine's scanners, the trace and the input.
#pragma once

#include <cstddef>
#include <string_view>

namespace zanvel {

// Whether b is the first byte of a two-byte CP932 character: 0x81 to 0x9F and 0xE0 to 0xFC.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr bool IsLeadByte(char b) {
  return IsLeadByte(static_cast<unsigned char>(b));
}

// The bytes of the first character of a text that is not empty: two from a lead byte, one
// from any other byte and from a lone lead byte at the end.
inline std::size_t CharLength(std::string_view text) {
  return IsLeadByte(text[0]) && text.size() >= 2 ? 2 : 1;
}

// Drop CR and LF bytes, in place: the lines of a text joined with nothing between them.
// Neither byte can be part of a CP932 or UTF-8 character. Returns the new length.
std::size_t DropLineBreaks(char* text, std::size_t size);

}  // namespace zanvel
