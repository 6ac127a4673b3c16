// CP932 character routine shared by the engine's scanners.
#pragma once

namespace zanvel {

// Whether b is the first byte of a two-byte CP932 character: 0x81 to 0x9F and 0xE0 to 0xFC.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

inline bool IsLeadByte(char b) {
  return IsLeadByte(static_cast<unsigned char>(b));
}

}  // namespace zanvel
