// Runs of plain numbers and spaces ("12 -3.5 4E+2 ..."), the bulk of a column of numbers,
// which the warnings can pass over without reading them span by span.
//
// Why no warning can fire on such a run, nor depend on it beyond the stack count, by the
// warnings' own rules: each number is well formed (a value, no hint) and follows a space,
// so it is no minus after a number; it holds no comma (no list) and no line start inside
// (none across lines); the spaces between are quiet with no mark (no factorial, middle dot
// or lost character); there is no word, so nothing is infix, reversed, 割 or a remainder.
// A number only adds one value to the stack. A space restarts the reading: the spans read
// from right behind it are those read from the text's start.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/lints.h"

namespace zanvel::detail {

// FindWarnings reading every span, plain runs too: the reference for tests of the pass over
// plain runs.
std::vector<Warning> FindWarningsSpanBySpan(std::string_view cp932Text,
                                            const LintContext& context = {});

// The length of a plain number at the front of [p, end): "-"? digits ("." digits)?
// (("E" | "e") ("+" | "-") 1 to 3 digits)?, at most 30 digits before the exponent, followed by
// an ASCII space; 0 when there is none. Such a number always has a value: it is well formed,
// and its size stays far inside the extended range.
inline std::size_t PlainNumberLength(const char* p, const char* end) {
  const char* const begin = p;
  const auto digits = [&] {
    const char* const from = p;
    // The first few one by one (most numbers of a column are short), then eight bytes at a
    // time: a byte is a digit when its high nibble is 3 and its low one below 10; the first
    // that is not ends the run.
    for (int i = 0; i < 2; ++i, ++p) {
      if (p == end || static_cast<unsigned char>(*p - '0') > 9)
        return static_cast<std::size_t>(p - from);
    }
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t x = word ^ (kOnes * 0x30);
      const std::uint64_t other =
          (x & (kOnes * 0xF0)) | (((x & (kOnes * 0x0F)) + kOnes * 0x06) & (kOnes * 0x10));
      // The high bit of every byte of `other` that is not zero.
      const std::uint64_t found =
          (((other & (kOnes * 0x7F)) + kOnes * 0x7F) | other) & (kOnes * 0x80);
      if (found != 0) {
        p += __builtin_ctzll(found) / 8;  // little-endian: the first byte is the lowest
        return static_cast<std::size_t>(p - from);
      }
      p += 8;
    }
    while (p != end && static_cast<unsigned char>(*p - '0') <= 9)
      ++p;
    return static_cast<std::size_t>(p - from);
  };
  if (p != end && *p == '-') ++p;
  std::size_t mantissa = digits();
  if (mantissa == 0) return 0;
  if (p != end && *p == '.') {
    ++p;
    const std::size_t fraction = digits();
    if (fraction == 0) return 0;
    mantissa += fraction;
  }
  if (mantissa > 30) return 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    if (end - p < 2 || (p[1] != '+' && p[1] != '-')) return 0;
    p += 2;
    const std::size_t exponent = digits();
    if (exponent == 0 || exponent > 3) return 0;
  }
  return p != end && *p == ' ' ? static_cast<std::size_t>(p - begin) : 0;
}
inline std::size_t PlainNumberLength(std::string_view text) {
  return PlainNumberLength(text.data(), text.data() + text.size());
}

// A run of plain numbers, each with the spaces behind it, from `begin` of `text`, which
// follows a space. `lineStarts` (ascending): where lines were joined; a number with one inside
// it ends the run before it.
struct PlainRun {
  std::size_t numbers = 0;
  // Where the last `keep` numbers of the run begin (`begin` when it has no more).
  std::size_t lastKept = 0;
};
template <std::size_t keep>
PlainRun ReadPlainRun(std::string_view text, std::size_t begin,
                      const std::vector<std::size_t>& lineStarts) {
  std::size_t starts[keep + 1] = {};  // of the last numbers, circular
  auto start = std::upper_bound(lineStarts.begin(), lineStarts.end(), begin);
  std::size_t at = begin, numbers = 0;
  const char* const data = text.data();
  const char* const end = data + text.size();
  for (;;) {
    const std::size_t length = PlainNumberLength(data + at, end);
    if (length == 0) break;
    while (start != lineStarts.end() && *start <= at)
      ++start;
    if (start != lineStarts.end() && *start < at + length) break;
    starts[numbers % (keep + 1)] = at;
    ++numbers;
    at += length;
    while (at < text.size() && data[at] == ' ')
      ++at;
  }
  if (numbers <= keep) return {numbers, begin};
  return {numbers, starts[(numbers - keep) % (keep + 1)]};
}

}  // namespace zanvel::detail
