// Fuzz target: UTF-8 to CP932 and back, on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "stru2/stru2.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Whether every lead byte has a trail byte (0x40 to 0x7E or 0x80 to 0xFC) behind it.
bool IsWholeCp932(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!zanvel::IsLeadByte(s[i])) continue;
    if (i + 1 >= s.size()) return false;
    const unsigned char t = static_cast<unsigned char>(s[++i]);
    if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
  }
  return true;
}

// Length of the maximal subpart at the front of s: a whole valid character, or the longest
// start of one, or one byte that starts none. Written out from the UTF-8 table of well-formed
// byte sequences, apart from the converter's own code.
std::size_t MaximalSubpart(std::string_view s, bool& valid) {
  const unsigned char b = static_cast<unsigned char>(s[0]);
  struct Form {
    unsigned char first, last, secondLow, secondHigh;
    std::size_t length;
  };
  static constexpr Form kForms[] = {
      {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
      {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
      {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  valid = false;
  for (const Form& f : kForms) {
    if (b < f.first || b > f.last) continue;
    for (std::size_t i = 1; i < f.length; ++i) {
      if (i >= s.size()) return i;
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (i == 1 ? c < f.secondLow || c > f.secondHigh : (c & 0xC0) != 0x80) return i;
    }
    valid = true;
    return f.length;
  }
  return 1;
}

bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    bool valid;
    s.remove_prefix(MaximalSubpart(s, valid));
    if (!valid) return false;
  }
  return true;
}

// The conversion rule of platform/cp932.h applied one character at a time: a valid character
// converts alone (or becomes "?"), each maximal subpart of invalid bytes becomes one "?".
std::string ConvertByCharacter(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    bool valid;
    const std::size_t n = MaximalSubpart(s, valid);
    out += valid ? zanvel::Utf8ToCp932ByIconv(s.substr(0, n)) : std::string(1, '?');
    s.remove_prefix(n);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Outside text to engine text: always whole CP932 characters.
  const std::string cp932 = zanvel::Utf8ToCp932(bytes);
  Require(IsWholeCp932(cp932), "UTF-8 to CP932 gives whole characters");
  Require(cp932 == zanvel::Utf8ToCp932ByIconv(bytes), "copying ASCII runs changes nothing");
  Require(cp932 == ConvertByCharacter(bytes), "one character at a time gives the same");

  // Engine text to outside text: always valid UTF-8, from any bytes.
  const std::string utf8 = zanvel::Cp932ToUtf8(bytes);
  Require(IsValidUtf8(utf8), "CP932 to UTF-8 gives valid UTF-8");

  // Once through both directions, the text is stable.
  const std::string once = zanvel::Cp932ToUtf8(cp932);
  Require(zanvel::Cp932ToUtf8(zanvel::Utf8ToCp932(once)) == once, "a round trip is stable");
  return 0;
}
