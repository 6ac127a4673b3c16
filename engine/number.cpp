// The number reader: normalises a number to ASCII text, converts it and pushes the value.
#include "engine/number.h"

#include <array>
#include <string>

#include "engine/extended.h"
#include "engine/messages.h"
#include "engine/stack.h"
#include "platform/numtext.h"
#include "stru2/stru2.h"

namespace zanvel {

namespace {

struct ExponentMarker {
  std::string_view bytes;
  std::string_view normalised;
};

// Tested in this order; the sign belongs to the marker.
constexpr std::array<ExponentMarker, 8> kExponentMarkers = {{
    {"E+", "E+"},
    {"e+", "E+"},
    {"E-", "E-"},
    {"e-", "E-"},
    {"\x82\x64\x81\x7B", "E+"},  // Ｅ＋
    {"\x82\x85\x81\x7B", "E+"},  // ｅ＋
    {"\x82\x64\x81\x7C", "E-"},  // Ｅ－
    {"\x82\x85\x81\x7C", "E-"},  // ｅ－
}};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the run of ASCII digits and points at the front (the text is a copy, so the
// scan is not reloaded after every byte appended elsewhere).
std::size_t AsciiDigitsAndPoints(std::string_view text) {
  std::size_t run = 0;
  while (run < text.size() && (IsDigit(text[run]) || text[run] == '.'))
    ++run;
  return run;
}

}  // namespace

char ReadNumberChar(std::string_view& text) {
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
  if (IsDigit(text[0]) || text[0] == '.' || text[0] == ',') {
    const char result = text[0];
    text.remove_prefix(1);
    return result;
  }
  return '\0';
}

void ReadNumber(std::string_view& text) {
  // The number text, emptied at every call; kept between calls so its buffer is allocated
  // once (the engine runs on one thread). It starts on the heap: appending into the short-string
  // buffer, which shares its bytes with the capacity field, stalls every append.
  static std::string number = [] {
    std::string s;
    s.reserve(64);
    return s;
  }();
  number.clear();
  Extended sign = 1;
  if (text.starts_with('-')) {
    sign = -1;
    text.remove_prefix(1);
  } else if (text.starts_with("\x81\x7C")) {  // －
    sign = -1;
    text.remove_prefix(2);
  }

  // Mantissa: digits and points are kept, grouping commas dropped. A run of ASCII digits and
  // points is what ReadNumberChar would give one by one, so it is taken whole.
  for (;;) {
    const std::size_t run = AsciiDigitsAndPoints(text);
    number.append(text.data(), run);
    text.remove_prefix(run);
    const char c = ReadNumberChar(text);
    if (c == '\0') break;
    if (c != ',') number += c;
  }

  // Every marker begins with "E", "e", "Ｅ" (82 64) or "ｅ" (82 85).
  const bool mayBeMarker =
      !text.empty() &&
      (text[0] == 'E' || text[0] == 'e' ||
       (text.size() >= 2 && text[0] == '\x82' && (text[1] == '\x64' || text[1] == '\x85')));
  for (const ExponentMarker& marker : kExponentMarkers) {
    if (!mayBeMarker) break;
    if (!text.starts_with(marker.bytes)) continue;
    text.remove_prefix(marker.bytes.size());
    number += marker.normalised;
    // Exponent digits; a point or comma that ends them is consumed and lost.
    for (char c; IsDigit(c = ReadNumberChar(text));)
      number += c;
    break;
  }

  const std::optional<Extended> value = StrToFloat(number);
  if (!value) {
    ReportFailure(EngineMessage::MalformedNumber);
    return;
  }
  PushValue(*value * sign);
}

}  // namespace zanvel
