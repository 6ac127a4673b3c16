// CP932 lead-byte test (the ranges are fixed by the code page, so the routine is in the header
// and this unit only checks them) and the joining of lines.
#include "stru2/stru2.h"

#include <cstdint>
#include <cstring>

namespace zanvel {

static_assert(IsLeadByte(static_cast<unsigned char>(0x81)) &&
              IsLeadByte(static_cast<unsigned char>(0x9F)));
static_assert(IsLeadByte(static_cast<unsigned char>(0xE0)) &&
              IsLeadByte(static_cast<unsigned char>(0xFC)));
static_assert(!IsLeadByte(static_cast<unsigned char>(0x80)) &&
              !IsLeadByte(static_cast<unsigned char>(0xA0)) &&
              !IsLeadByte(static_cast<unsigned char>(0xDF)) &&
              !IsLeadByte(static_cast<unsigned char>(0xFD)));

std::size_t DropLineBreaks(char* text, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
  // The high bit of every byte of v that is zero, and of no other byte.
  const auto zeroBytes = [](std::uint64_t v) { return ~(((v & kLows) + kLows) | v | kLows); };
  const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  char* out = text;
  const char* in = text;
  const char* const end = text + size;
  char tail[16];
  const char* tailIn = in;
  // Eight bytes at a time (little-endian words): store the whole word, advance past the
  // bytes in front of a break, and go on with the bytes behind it. A store may reach seven
  // bytes into the next word, so that word is loaded before; out never passes in.
  if (size >= 16) {
    std::uint64_t next;
    std::memcpy(&next, in, 8);
    for (; end - in >= 16; in += 8) {
      std::uint64_t word = next;
      std::memcpy(&next, in + 8, 8);
      std::uint64_t breaks = zeroBytes(word ^ (kOnes * '\r')) | zeroBytes(word ^ (kOnes * '\n'));
      int left = 8;
      while (breaks != 0) {
        const int at = __builtin_ctzll(breaks) / 8;
        std::memcpy(out, &word, 8);
        out += at;
        left -= at + 1;
        word = at < 7 ? word >> (8 * (at + 1)) : 0;
        breaks = at < 7 ? breaks >> (8 * (at + 1)) : 0;
      }
      std::memcpy(out, &word, 8);
      out += left;
    }
    // The next word's bytes as they were read; those behind it were not written over.
    std::memcpy(tail, &next, 8);
    std::memcpy(tail + 8, in + 8, static_cast<std::size_t>(end - in - 8));
    tailIn = tail;
  }
  const char* const tailEnd = tailIn + (end - in);
  for (const char* t = tailIn; t != tailEnd; ++t) {
    if (!isBreak(*t)) *out++ = *t;
  }
  return static_cast<std::size_t>(out - text);
}

}  // namespace zanvel
