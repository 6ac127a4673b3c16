// The number reader: scans a number once, converts it and pushes the value.
#include "engine/number.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/internal/evaluate.h"
#include "engine/internal/number.h"
#include "engine/messages.h"
#include "engine/stack.h"
#include "platform/assert.h"
#include "platform/extended.h"
#include "platform/numtext.h"
#include "stru2/stru2.h"

namespace zanvel {

namespace {

struct ExponentMarker {
  std::string_view bytes;
  bool negative;
};

// Tested in this order; the sign belongs to the marker.
constexpr std::array<ExponentMarker, 8> kExponentMarkers = {{
    {"E+", false},
    {"e+", false},
    {"E-", true},
    {"e-", true},
    {"\x82\x64\x81\x7B", false},  // Ｅ＋
    {"\x82\x85\x81\x7B", false},  // ｅ＋
    {"\x82\x64\x81\x7C", true},   // Ｅ－
    {"\x82\x85\x81\x7C", true},   // ｅ－
}};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Remove the sign, if any, and return the sign factor.
Extended TakeSign(std::string_view& text) {
  const std::size_t sign = SignLength(text);
  text.remove_prefix(sign);
  return sign > 0 ? -1 : 1;
}

// Scan the mantissa, the exponent marker and the exponent digits from the front of the text,
// handing each normalised piece to the sink: Digit('0'..'9') and Point() for the mantissa
// (grouping commas are dropped), or DigitsAndPoints(begin, end) for a run of ASCII digits and
// points, which returns where the run ends; then Marker(negative) and ExponentDigit('0'..'9').
template <class Sink>
void ScanNumber(std::string_view& text, Sink& sink) {
  for (;;) {
    // A run of ASCII digits and points is what ReadNumberChar would give one by one.
    const char* const p = sink.DigitsAndPoints(text.data(), text.data() + text.size());
    text.remove_prefix(static_cast<std::size_t>(p - text.data()));
    // Behind the run, only a comma or a lead byte can still be a numeric character.
    if (text.empty() || (static_cast<unsigned char>(text[0]) < 0x80 && text[0] != ',')) break;
    const char c = ReadNumberChar(text);
    if (c == '\0') break;
    if (c == '.') {
      sink.Point();
    } else if (c != ',') {
      sink.Digit(c);
    }
  }

  // Every marker begins with "E", "e", "Ｅ" (82 64) or "ｅ" (82 85).
  const bool mayBeMarker =
      !text.empty() &&
      (text[0] == 'E' || text[0] == 'e' ||
       (text.size() >= 2 && text[0] == '\x82' && (text[1] == '\x64' || text[1] == '\x85')));
  if (!mayBeMarker) return;
  for (const ExponentMarker& marker : kExponentMarkers) {
    if (!text.starts_with(marker.bytes)) continue;
    text.remove_prefix(marker.bytes.size());
    sink.Marker(marker.negative);
    // Exponent digits; a point or comma that ends them is consumed and lost.
    for (char c; IsDigit(c = ReadNumberChar(text));)
      sink.ExponentDigit(c);
    return;
  }
}

// Builds the ASCII number text that StrToFloat converts.
class TextSink {
 public:
  explicit TextSink(std::string& text) : text_(text) { text_.clear(); }
  const char* DigitsAndPoints(const char* p, const char* end) {
    const char* const begin = p;
    while (p != end && (IsDigit(*p) || *p == '.'))
      ++p;
    text_.append(begin, p);
    return p;
  }
  void Digit(char c) { text_ += c; }
  void Point() { text_ += '.'; }
  void Marker(bool negative) { text_ += negative ? "E-" : "E+"; }
  void ExponentDigit(char c) { text_ += c; }

 private:
  std::string& text_;
};

// Accumulates the number as significand × 10^exponent while it is scanned. Up to 19 digits
// (leading zeros included) the significand is below 10^19 < 2^64 and exact; a longer mantissa
// is left to the number text.
class DecimalSink {
 public:
  const char* DigitsAndPoints(const char* p, const char* end) {
    // In locals: a store to a member could be read back through the char pointer, so the
    // compiler would keep them in memory.
    std::uint64_t significand = significand_;
    std::int64_t digits = digits_;
    for (; p != end; ++p) {
      const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d <= 9) {
        significand = significand * 10 + d;  // wraps past 19 digits, which are not used
        ++digits;
      } else if (*p == '.') {
        ++points_;
        digitsBeforePoint_ = digits;
      } else {
        break;
      }
    }
    significand_ = significand;
    digits_ = digits;
    return p;
  }
  void Digit(char c) {
    significand_ = significand_ * 10 + static_cast<unsigned>(c - '0');
    ++digits_;
  }
  void Point() {
    ++points_;
    digitsBeforePoint_ = digits_;
  }
  void Marker(bool negative) {
    marker_ = true;
    negativeExponent_ = negative;
  }
  void ExponentDigit(char c) {
    ++exponentDigits_;
    // Held below 10^15: any exponent that large is far beyond the exact range anyway.
    if (written_ < kExponentBound) written_ = written_ * 10 + (c - '0');
  }

  // What StrToFloat accepts: digits with at most one point, and digits after a marker.
  bool WellFormed() const {
    return digits_ > 0 && points_ <= 1 && (!marker_ || exponentDigits_ > 0);
  }
  std::optional<Extended> Value() const {
    if (digits_ > kMaxDigits) return std::nullopt;
    const std::int64_t fraction = points_ > 0 ? digits_ - digitsBeforePoint_ : 0;
    return ExactDecimalToFloat(significand_, (negativeExponent_ ? -written_ : written_) - fraction);
  }

 private:
  static constexpr std::int64_t kMaxDigits = 19;
  static constexpr std::int64_t kExponentBound = 1'000'000'000'000'000;
  std::uint64_t significand_ = 0;
  std::int64_t digits_ = 0;
  std::int64_t digitsBeforePoint_ = 0;
  int points_ = 0;
  bool marker_ = false;
  bool negativeExponent_ = false;
  std::int64_t exponentDigits_ = 0;
  std::int64_t written_ = 0;  // the exponent as written
};

}  // namespace

std::size_t SignLength(std::string_view text) {
  return detail::SignLength(text);
}

bool MayBeInNumber(std::string_view character) {
  if (const std::size_t sign = SignLength(character); sign > 0 && sign == character.size()) {
    return true;
  }
  std::string_view rest = character;
  if (ReadNumberChar(rest) != '\0' && rest.empty()) return true;
  // The characters of the exponent markers.
  for (const ExponentMarker& marker : kExponentMarkers) {
    for (std::string_view m = marker.bytes; !m.empty(); m.remove_prefix(CharLength(m))) {
      if (m.substr(0, CharLength(m)) == character) return true;
    }
  }
  return false;
}

char ReadNumberChar(std::string_view& text) {
  return detail::ReadNumberChar(text);
}

std::optional<Extended> ReadNumberByText(std::string_view& text) {
  // The number text, kept between calls so its buffer is allocated once; one for each thread,
  // since the read-ahead's readers and the window's calculation read on threads of their own.
  thread_local std::string number;
  const Extended sign = TakeSign(text);
  TextSink sink(number);
  ScanNumber(text, sink);
  const std::optional<Extended> value = StrToFloat(number);
  if (!value) return std::nullopt;
  return *value * sign;
}

std::optional<Extended> ReadNumberValue(std::string_view& text) {
  const std::string_view start = text;
  const Extended sign = TakeSign(text);
  DecimalSink sink;
  ScanNumber(text, sink);
  if (!sink.WellFormed()) return std::nullopt;
  if (const std::optional<Extended> value = sink.Value()) return *value * sign;
  text = start;  // beyond the exact range: the same scan again, through the number text
  return ReadNumberByText(text);
}

void ReadNumber(std::string_view& text) {
  // The readers themselves also take other texts (the tests compare them on any text); the
  // loop calls this only at a number's start.
  ZANVEL_ASSERT(IsNumberStart(text));
  const std::optional<Extended> value = ReadNumberValue(text);
  if (!value) {
    ReportFailure(EngineMessage::MalformedNumber);
    return;
  }
  PushValue(*value);
}

}  // namespace zanvel
