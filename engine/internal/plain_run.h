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
#include <string_view>
#include <vector>

#include "engine/lints.h"

namespace zanvel::detail {

// FindWarnings reading every span, plain runs too: the reference for tests of the pass over
// plain runs.
std::vector<Warning> FindWarningsSpanBySpan(std::string_view cp932Text,
                                            const LintContext& context = {});

// The length of a plain number at the front of `text`: "-"? digits ("." digits)?
// (("E" | "e") ("+" | "-") 1 to 3 digits)?, at most 30 digits before the exponent, followed by
// an ASCII space; 0 when there is none. Such a number always has a value: it is well formed,
// and its size stays far inside the extended range.
inline std::size_t PlainNumberLength(std::string_view text) {
  const auto digits = [&](std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9')
      ++n;
    return n;
  };
  std::size_t at = text.starts_with('-') ? 1 : 0;
  std::size_t mantissa = digits(at);
  if (mantissa == 0) return 0;
  at += mantissa;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = digits(at + 1);
    if (fraction == 0) return 0;
    mantissa += fraction;
    at += 1 + fraction;
  }
  if (mantissa > 30) return 0;
  if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
    if (at + 1 >= text.size() || (text[at + 1] != '+' && text[at + 1] != '-')) return 0;
    const std::size_t exponent = digits(at + 2);
    if (exponent == 0 || exponent > 3) return 0;
    at += 2 + exponent;
  }
  return at < text.size() && text[at] == ' ' ? at : 0;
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
  for (;;) {
    const std::size_t length = PlainNumberLength(text.substr(at));
    if (length == 0) break;
    while (start != lineStarts.end() && *start <= at)
      ++start;
    if (start != lineStarts.end() && *start < at + length) break;
    starts[numbers % (keep + 1)] = at;
    ++numbers;
    at += length;
    while (at < text.size() && text[at] == ' ')
      ++at;
  }
  if (numbers <= keep) return {numbers, begin};
  return {numbers, starts[(numbers - keep) % (keep + 1)]};
}

}  // namespace zanvel::detail
